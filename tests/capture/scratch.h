// tests/capture/scratch.h — the folder a capture test process writes in.
//
// ctest runs every test in a process of its own, several at once, and a capture is about 30 MB
// for 2 s. Each process therefore writes only inside a folder of its own under the temporary
// folder (mkdtemp, made on first use), and the folder goes, with all it holds, when the
// process's tests are done, passed, failed or skipped. Only a process that is killed (a
// test's timeout) leaves its folder behind.
#pragma once

#include <filesystem>
#include <string>

// The process's folder.
const std::filesystem::path& scratch();

// scratch() / name, with whatever an earlier test of the same process left under that name
// removed; the caller makes it when it needs it there.
std::filesystem::path fresh_dir(const std::string& name);

// The capture tests' own folder (see scratch.h).
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "runtime/os/os.h"

namespace fs = std::filesystem;

namespace {

fs::path made;

// Removes the folder after the last test of the process, whatever its outcome.
class RemoveScratch : public ::testing::Environment {
 public:
  void TearDown() override {
    if (made.empty()) return;
    std::error_code error;
    fs::remove_all(made, error);
    if (error)
      std::fprintf(stderr, "%s: cannot remove: %s\n", made.string().c_str(), error.message().c_str());
  }
};
[[maybe_unused]] ::testing::Environment* const remove_scratch =
    ::testing::AddGlobalTestEnvironment(new RemoveScratch);

}  // namespace

const fs::path& scratch() {
  if (made.empty()) {
    std::string parent = ::testing::TempDir(), dir, reason;  // gtest ends it with a separator
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    if (!os::make_unique_folder(parent, "quorvane_capture_tests_", dir, reason)) {
      std::fprintf(stderr, "%s: cannot make the tests' folder: %s\n", parent.c_str(), reason.c_str());
      std::abort();
    }
    made = dir;
  }
  return made;
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = scratch() / name;
  fs::remove_all(dir);
  return dir;
}

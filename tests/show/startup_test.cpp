// The start-up where no window can be opened: it ends with false and gives back what it took on
// the way, the audio device its music thread opened (paused) for the music included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/os/os.h"
#include "runtime/platform/platform.h"
#include "show/show.h"

namespace {

// Sets an environment variable for the test's lifetime (nullptr unsets it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    os::set_environment(name, value);
  }
  ~ScopedEnv() { os::set_environment(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StartupWithoutAWindow, ClosesTheAudioDeviceTheMusicThreadOpened) {
  const ScopedEnv video("SDL_VIDEODRIVER", "bogus"), display("DISPLAY", nullptr),
      audio("SDL_AUDIODRIVER", "dummy");
  auto* state = new show::ShowState;
  EXPECT_FALSE(show::startup(*state, {/*play_music=*/true, /*show_window=*/false, /*error_box=*/false}));
  EXPECT_FALSE(platform::audio_device_open());
  delete state;
}

}  // namespace

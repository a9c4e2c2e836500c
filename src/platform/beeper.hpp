// Speaker beeps without sound files. A pattern is a list of tones and pauses;
// Windows plays it as console beeps through the hidden PowerShell runner,
// Linux renders it as a tone file and hands it to `paplay` or `aplay`, and
// without either (no sound device here) skips it with one log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cvl {

struct BeepStep {
  int hz = 0;  // 0: a pause
  int ms = 0;
  bool operator==(const BeepStep&) const = default;
};
using BeepPattern = std::vector<BeepStep>;

class Beeper {
 public:
  virtual ~Beeper() = default;
  // Plays the whole pattern and waits for it; false when it could not sound.
  virtual bool play(const BeepPattern& pattern) = 0;
};

std::unique_ptr<Beeper> make_windows_beeper();
std::unique_ptr<Beeper> make_linux_beeper();
// The one for cvl::current_platform().
std::unique_ptr<Beeper> make_beeper();

// The console-beep script: "[console]::beep(800, 200)", steps joined by "; ",
// pauses as "Start-Sleep -Milliseconds N".
std::string windows_beep_script(const BeepPattern& pattern);

// The pattern as a 16-bit mono PCM WAV file image.
std::string beep_wav(const BeepPattern& pattern);

}  // namespace cvl

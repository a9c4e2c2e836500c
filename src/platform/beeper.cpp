/*
 * Turns one pattern into either a PowerShell script or a WAV image built in memory. The Windows
 * player hands the script to the runner; the Linux one writes the image to a private temporary
 * file, runs an external player on it and deletes it. Both answer true only when the program they
 * ran exited with 0.
 */
#include "platform/beeper.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "common/log.hpp"
#include "common/platform.hpp"
#include "common/process.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/private_temp_file.hpp"

namespace cvl {

namespace {

constexpr int kSampleRate = 22050;

class WindowsBeeper : public Beeper {
 public:
  bool play(const BeepPattern& pattern) override {
    return run_powershell_hidden(windows_beep_script(pattern)).exit_code == 0;
  }
};

class LinuxBeeper : public Beeper {
 public:
  bool play(const BeepPattern& pattern) override {
    const char* player = program_on_path("paplay") ? "paplay" : program_on_path("aplay") ? "aplay" : nullptr;
    if (player == nullptr) {
      // Shared by all instances; the atomic exchange lets exactly one caller log the warning, even
      // when several threads find no player at once.
      static std::atomic<bool> told{false};
      if (!told.exchange(true)) log_err("[WARN] No sound player (paplay or aplay) found; beeps are skipped");
      return false;
    }
    auto file = write_private_temp_file("cvl-beep-", ".wav", beep_wav(pattern));
    if (!file) return false;
    std::vector<std::string> argv = {player};
    if (std::string(player) == "aplay") argv.push_back("-q");
    argv.push_back(file->string());
    auto r = run_process(argv);
    // The file must outlive the player, so it is removed only after run_process returns. The error
    // code keeps a failed removal from throwing or changing the result.
    std::error_code ec;
    std::filesystem::remove(*file, ec);
    return r && r->exit_code == 0;
  }
};

// Lowest byte first, as WAV requires on any host: 22050 (0x5622) becomes 22 56 00 00.
void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

std::string windows_beep_script(const BeepPattern& pattern) {
  std::string s;
  for (const auto& step : pattern) {
    if (!s.empty()) s += "; ";
    if (step.hz > 0)
      s += "[console]::beep(" + std::to_string(step.hz) + ", " + std::to_string(step.ms) + ")";
    else
      s += "Start-Sleep -Milliseconds " + std::to_string(step.ms);
  }
  return s;
}

std::string beep_wav(const BeepPattern& pattern) {
  std::string pcm;
  const double pi = std::acos(-1.0);
  for (const auto& step : pattern) {
    int samples = kSampleRate * step.ms / 1000;
    // A 200 ms step has 4410 samples and ramps over 110 of them at each end. Half the step is the
    // cap, so in a 5 ms step (110 samples) the two ramps of 55 meet without overlapping.
    int fade = std::min(samples / 2, kSampleRate / 200);  // 5 ms ramps avoid clicks
    for (int i = 0; i < samples; ++i) {
      double v = 0;
      if (step.hz > 0) {
        double gain = 1.0;
        if (i < fade) gain = static_cast<double>(i) / fade;
        if (samples - i < fade) gain = static_cast<double>(samples - i) / fade;
        v = 0.4 * gain * std::sin(2 * pi * step.hz * i / kSampleRate);
      }
      put_u16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
    }
  }
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36, plus the samples.
  put_u32(wav, static_cast<std::uint32_t>(36 + pcm.size()));
  wav += "WAVEfmt ";
  put_u32(wav, 16);
  put_u16(wav, 1);  // PCM
  put_u16(wav, 1);  // mono
  put_u32(wav, kSampleRate);
  // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
  // 16-bit mono and must change together with it.
  put_u32(wav, kSampleRate * 2);
  put_u16(wav, 2);
  put_u16(wav, 16);
  wav += "data";
  put_u32(wav, static_cast<std::uint32_t>(pcm.size()));
  return wav + pcm;
}

std::unique_ptr<Beeper> make_windows_beeper() { return std::make_unique<WindowsBeeper>(); }
std::unique_ptr<Beeper> make_linux_beeper() { return std::make_unique<LinuxBeeper>(); }

std::unique_ptr<Beeper> make_beeper() {
  if (current_platform() == Platform::windows) return make_windows_beeper();
  return make_linux_beeper();
}

}  // namespace cvl

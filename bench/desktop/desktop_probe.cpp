// The whole program measured from outside, on the X server of $DISPLAY: how long from its start
// to its first painted window, from a key press to the text box's repaint, and for a thousand
// typed characters; how much memory it holds idle with the demo page shown; how much processor
// time it takes while the caret blinks. A drawing's time is when the server's damage event for
// it reaches the probe, on the probe's monotonic clock (and, for the start, the event's own time
// on the server's clock as well); input goes in through XTest. A bare SDL window, measured the
// same way, gives the floor under the start and the idle memory.
//
//   komalore_desktop_probe --program KOMALORE --drive DRIVE_FOLDER --work FOLDER [counts]
//
// Prints a Markdown table: each figure's median, its quartiles and extremes, the number of
// samples and the aim. Exits non-zero when a measurement could not be made (a window that never
// painted, a key with no repaint, text that arrived other than typed), never for a missed aim.
#include <X11/keysym.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/desktop/figures.h"
#include "bench/desktop/program_run.h"
#include "bench/desktop/x_session.h"

namespace desktop_bench {
namespace {

using std::chrono::milliseconds;

// The editor as the program lays it out: its caption, and the balloon text box (dialog units
// 285, 7, 65 x 128 at 7 x 12 pixel base units) inside the 3-pixel frame and the 19-pixel caption.
constexpr const char* kEditorName = "Komalore";
constexpr Rect kTextBoxInWindow{3 + 499, 3 + 19 + 11, 114, 192};
// A point in the box clear of its scroll bar, which is on the left.
constexpr int kTextBoxClickX = 3 + 499 + 66;
constexpr int kTextBoxClickY = 3 + 19 + 11 + 96;
constexpr int kTextBoxId = 1009;
// The caret's blink repaints a column one pixel wide; a keystroke repaints at least a line.
constexpr int kCaretWidth = 1;

// What the in-process typing benchmark types: kana and kanji with some Latin, a new line every
// ten characters as balloon text has.
const std::u32string kTypingPattern = U"こんにちは世界abc日本語です!";
constexpr char32_t kNewLine = U'\r';

struct Options {
    std::string program;
    std::string floorProgram;  // a bare SDL window, measured as the program is (optional)
    std::string drive;
    std::string work;
    int starts = 20;  // program starts, each giving a first paint and an idle RSS
    int typingRuns = 5;  // of those, the runs that also type
    int keystrokesPerRun = 40;  // single keystrokes per typing run, half characters, half erasing
    int typedCharacters = 1000;
    int floorStarts = 20;
    int blinkRuns = 3;
    int blinkSeconds = 60;
    int settleMs = 2000;  // after the first paint, before the idle memory is read
    int keyPauseMs = 30;  // between single keystrokes, so each meets an idle program
    bool trace = false;
};

// A start's figures: the first paint, the processor time until then, the idle memory.
struct StartSamples {
    std::vector<double> firstPaintMs;
    std::vector<double> firstPaintServerMs;  // by the damage event's own time
    std::vector<double> firstPaintRunMs;  // the program on a processor until then
    std::vector<double> firstPaintWaitMs;  // the program ready but waiting for a processor
    std::vector<double> idleRssMB;  // millions of bytes
};

struct Samples {
    StartSamples program;
    StartSamples floor;
    std::vector<double> keystrokeMs;
    std::vector<double> typingMs;
    std::vector<double> blinkCpuPercent;
    std::vector<double> blinkRunPercent;  // by the scheduler's nanoseconds
    std::vector<int> blinksPerRun;
};

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// From a moment of the probe's to the server's time of a damage report, on a server whose clock
// is the probe's (in whole milliseconds, 32 bits).
double ServerMillisecondsSince(Clock::time_point from, const Damage& damage) {
    const double fromMs = std::chrono::duration<double, std::milli>(from.time_since_epoch()).count();
    const auto whole = static_cast<std::uint64_t>(fromMs);
    const auto elapsed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(damage.serverMs) - static_cast<std::uint32_t>(whole));
    return static_cast<double>(elapsed) - (fromMs - static_cast<double>(whole));
}

// The text box's contents as the program's test dump writes them: code page 932 bytes in hex,
// a typed Return as CR LF.
std::optional<std::string> DumpedForm(const std::u32string& typed) {
    std::u32string withLineEnds;
    for (char32_t c : typed) {
        withLineEnds += c;
        if (c == kNewLine) withLineEnds += U'\n';
    }
    iconv_t convert = iconv_open("CP932", std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE");
    if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string cp932(withLineEnds.size() * 2, '\0');
    char* in = reinterpret_cast<char*>(withLineEnds.data());
    std::size_t inLeft = withLineEnds.size() * sizeof(char32_t);
    char* out = cp932.data();
    std::size_t outLeft = cp932.size();
    const std::size_t converted = iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    cp932.resize(cp932.size() - outLeft);
    std::string hex;
    char digits[3];
    for (unsigned char c : cp932) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

class Probe {
public:
    Probe(const Options& options, XSession& x) : options_(options), x_(x) {}

    // Keys for every character the runs type, before the first start reads the key map.
    bool Prepare() { return x_.MapCharacters(kTypingPattern + U"a", error_); }

    // One start of the program, with what else the run asks for before it ends.
    bool Run(bool typing, bool blinking) { return Start(options_.program, samples_.program, typing, blinking); }
    // One start of the bare SDL window.
    bool RunFloor() { return Start(options_.floorProgram, samples_.floor, false, false); }

    const Samples& Results() const { return samples_; }
    const std::string& Error() const { return error_; }

private:
    bool Start(const std::string& program, StartSamples& starts, bool typing, bool blinking) {
        dump_ = options_.work + "/text-dump-" + std::to_string(runNumber_++) + ".txt";
        std::remove(dump_.c_str());
        x_.DiscardDamage();
        x_.ForgetWindows();
        std::vector<std::string> environment = {"KOMALORE_DRIVE_C=" + options_.drive};
        if (typing) environment.push_back("KOMALORE_TEST_DUMP=" + dump_);
        const Clock::time_point start = Clock::now();
        Note("start", start);
        std::optional<ProgramRun> run = ProgramRun::Start(program, environment, error_);
        if (!run) return false;
        if (!FirstPaint(*run, start, starts)) return false;
        if (!Settle(*run, starts)) return false;
        std::u32string typed;
        if (typing && !(FocusTextBox() && Keystrokes(typed) && Typing(typed))) return false;
        if (blinking && !(FocusTextBox() && Blinking(*run))) return false;
        if (!End(*run)) return false;
        if (typing && !CheckDump(typed)) return false;
        std::remove(dump_.c_str());
        return true;
    }

    // With --trace, the probe's own steps between the damage events.
    void Note(const char* what, Clock::time_point at, unsigned long serial = 0) const {
        if (!options_.trace) return;
        std::fprintf(stderr, "%s at %.3f ms (serial %lu)\n", what,
                     std::chrono::duration<double, std::milli>(at.time_since_epoch()).count(), serial);
    }

    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }

    std::optional<Rect> EditorRect() {
        if (!editor_) return std::nullopt;
        const auto it = x_.Windows().find(*editor_);
        if (it == x_.Windows().end()) return std::nullopt;
        return it->second.rect;
    }

    Rect TextBox() {
        const Rect editor = EditorRect().value_or(Rect{});
        return Rect{editor.x + kTextBoxInWindow.x, editor.y + kTextBoxInWindow.y, kTextBoxInWindow.width,
                    kTextBoxInWindow.height};
    }

    bool IsCaretBlink(const Damage& d) { return d.area.width <= kCaretWidth && d.area.Intersects(TextBox()); }

    // The first drawing into the editor window after the start. Damage arrives on the probe's
    // connection after the window's map (the server reports them in the order it handles them),
    // so the window is known by the time its first drawing is.
    bool FirstPaint(ProgramRun& run, Clock::time_point start, StartSamples& starts) {
        editor_.reset();
        const auto deadline = start + std::chrono::seconds(10);
        while (auto damage = x_.NextDamage(deadline)) {
            if (!editor_) editor_ = x_.MappedWindowNamed(kEditorName);
            const auto editor = EditorRect();
            if (editor && damage->area.Intersects(*editor)) {
                if (const auto scheduled = run.Scheduled()) {
                    starts.firstPaintRunMs.push_back(static_cast<double>(scheduled->runNs) / 1e6);
                    starts.firstPaintWaitMs.push_back(static_cast<double>(scheduled->waitNs) / 1e6);
                }
                starts.firstPaintMs.push_back(MillisecondsBetween(start, damage->arrived));
                if (x_.ServerClockIsMonotonic())
                    starts.firstPaintServerMs.push_back(ServerMillisecondsSince(start, *damage));
                return true;
            }
        }
        return Fail(run.Running() ? "the editor did not paint within 10 s" : "the program ended before it painted");
    }

    // Drawing the idle program does is let through for a while; then its memory is read.
    bool Settle(ProgramRun& run, StartSamples& starts) {
        const auto until = Clock::now() + milliseconds(options_.settleMs);
        while (x_.NextDamage(until)) {}
        const auto kib = run.ResidentKiB();
        if (!kib) return Fail("cannot read the program's resident memory");
        starts.idleRssMB.push_back(static_cast<double>(*kib) * 1024.0 / 1e6);
        return true;
    }

    // A click into the text box gives it the focus; its caret's first blink after that shows
    // the box has it, and starts the blink period the keystrokes are timed against.
    bool FocusTextBox() {
        const Rect editor = EditorRect().value_or(Rect{});
        x_.Click(editor.x + kTextBoxClickX, editor.y + kTextBoxClickY);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (auto damage = x_.NextDamage(deadline)) {
            if (IsCaretBlink(*damage)) return true;
        }
        return Fail("the caret did not blink in the text box after a click into it");
    }

    // The text box's repaint for a key whose press had `serial`: the first drawing in the box
    // the server reports after delivering the key that is not the caret's blink. (Each key
    // restarts the blink, and the next key follows within milliseconds, so no blink is due;
    // the width test keeps a late one from counting all the same.)
    std::optional<Damage> RepaintAfter(unsigned long serial) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (auto damage = x_.NextDamage(deadline)) {
            if (damage->serial < serial) continue;  // drawn before the key reached the program
            if (!damage->area.Intersects(TextBox()) || IsCaretBlink(*damage)) continue;
            return damage;
        }
        return std::nullopt;
    }

    // Single keystrokes, each meeting an idle program: a character, then erasing it.
    bool Keystrokes(std::u32string& typed) {
        const KeyCode character = x_.KeyOf(U'a');
        const KeyCode erase = x_.KeyOfSymbol(XK_BackSpace);
        for (int i = 0; i < options_.keystrokesPerRun; ++i) {
            const bool adding = i % 2 == 0;
            const Clock::time_point sent = Clock::now();
            const unsigned long serial = x_.Tap(adding ? character : erase);
            Note("keystroke", sent, serial);
            const auto repaint = RepaintAfter(serial);
            if (!repaint) return Fail("no repaint of the text box within 10 s of a keystroke");
            samples_.keystrokeMs.push_back(MillisecondsBetween(sent, repaint->arrived));
            if (adding) typed += U'a';
            else typed.pop_back();
            const auto until = Clock::now() + milliseconds(options_.keyPauseMs);
            while (x_.NextDamage(until)) {}
        }
        return true;
    }

    // A run of characters typed as fast as the program shows them: each key as soon as the
    // repaint for the one before is seen.
    bool Typing(std::u32string& typed) {
        if (options_.typedCharacters <= 0) return true;
        const KeyCode newLine = x_.KeyOfSymbol(XK_Return);
        Clock::time_point first{};
        for (int i = 0; i < options_.typedCharacters; ++i) {
            const char32_t c =
                i % 10 == 9 ? kNewLine : kTypingPattern[static_cast<std::size_t>(i) % kTypingPattern.size()];
            const KeyCode key = c == kNewLine ? newLine : x_.KeyOf(c);
            const Clock::time_point sent = Clock::now();
            if (i == 0) first = sent;
            const unsigned long serial = x_.Tap(key);
            Note("typed", sent, serial);
            const auto repaint = RepaintAfter(serial);
            if (!repaint)
                return Fail("no repaint of the text box within 10 s of typed character " + std::to_string(i + 1));
            typed += c;
            if (i + 1 == options_.typedCharacters)
                samples_.typingMs.push_back(MillisecondsBetween(first, repaint->arrived));
        }
        return true;
    }

    bool Blinking(ProgramRun& run) {
        const auto before = run.CpuTicks();
        const auto scheduledBefore = run.Scheduled();
        const Clock::time_point start = Clock::now();
        const auto until = start + std::chrono::seconds(options_.blinkSeconds);
        int blinks = 0;
        while (auto damage = x_.NextDamage(until)) {
            if (IsCaretBlink(*damage)) ++blinks;
        }
        const auto after = run.CpuTicks();
        const auto scheduledAfter = run.Scheduled();
        const Clock::time_point end = Clock::now();
        if (!before || !after || !scheduledBefore || !scheduledAfter)
            return Fail("cannot read the program's processor time");
        // A caret that stopped blinking would make an idle figure of a program that isn't doing
        // the work measured: half the 530 ms periods is the least that counts.
        const int expected = static_cast<int>(options_.blinkSeconds * 1000 / 530);
        if (blinks < expected / 2) {
            return Fail("the caret blinked " + std::to_string(blinks) + " times in " +
                        std::to_string(options_.blinkSeconds) + " s, expected about " + std::to_string(expected));
        }
        const double seconds = std::chrono::duration<double>(end - start).count();
        const double cpuSeconds = static_cast<double>(*after - *before) / static_cast<double>(sysconf(_SC_CLK_TCK));
        samples_.blinkCpuPercent.push_back(100.0 * cpuSeconds / seconds);
        const double runSeconds = static_cast<double>(scheduledAfter->runNs - scheduledBefore->runNs) / 1e9;
        samples_.blinkRunPercent.push_back(100.0 * runSeconds / seconds);
        samples_.blinksPerRun.push_back(blinks);
        return true;
    }

    // Esc ends the editor, and with it the program; its windows are gone from the server before
    // the next start, so no drawing of this run's end is taken for the next one's.
    bool End(ProgramRun& run) {
        x_.Tap(x_.KeyOfSymbol(XK_Escape));
        const auto status = run.WaitExit(std::chrono::seconds(10));
        if (!status) return Fail("the program did not end within 10 s of Esc");
        if (*status != 0) return Fail("the program ended with status " + std::to_string(*status));
        if (!x_.WaitWindowsGone(Clock::now() + std::chrono::seconds(5)))
            return Fail("the program's windows outlived it");
        x_.DiscardDamage();
        return true;
    }

    bool CheckDump(const std::u32string& typed) {
        const auto expected = DumpedForm(typed);
        if (!expected) return Fail("cannot convert the typed text to code page 932");
        std::ifstream dump(dump_);
        std::string line;
        const std::string prefix = std::to_string(kTextBoxId) + " ";
        while (std::getline(dump, line)) {
            if (line.rfind(prefix, 0) != 0) continue;
            if (line.substr(prefix.size()) == *expected) return true;
            return Fail("the text box held other text than was typed (" + std::to_string(line.size() - prefix.size()) +
                        " hex digits, expected " + std::to_string(expected->size()) + ")");
        }
        return Fail("the program wrote no text dump for the text box");
    }

    const Options& options_;
    XSession& x_;
    Samples samples_;
    std::string error_;
    std::optional<Window> editor_;
    std::string dump_;
    int runNumber_ = 0;
};

void PrintRow(const char* figure, const std::vector<double>& samples, const char* unit, int decimals,
              std::optional<double> aim, const char* aimText) {
    const Summary s = Summarize(samples);
    if (s.count == 0) {
        std::printf("| %s | — | | | 0 | %s | not measured |\n", figure, aimText);
        return;
    }
    std::printf("| %s | %.*f %s | %.*f – %.*f | %.*f – %.*f | %zu | %s | %s |\n", figure, decimals, s.median, unit,
                decimals, s.lowerQuartile, decimals, s.upperQuartile, decimals, s.minimum, decimals, s.maximum, s.count,
                aimText,
                !aim                   ? ""
                    : s.median <= *aim ? "met"
                                       : "missed");
}

void PrintTable(const Samples& samples, const Options& options) {
    std::printf("| figure | median | quartiles | range | samples | aim | |\n");
    std::printf("|---|---:|---:|---:|---:|---|---|\n");
    const StartSamples& program = samples.program;
    PrintRow("start to the first painted window", program.firstPaintMs, "ms", 1, 50, "≤ 50 ms");
    PrintRow("the same by the server's clock (whole ms)", program.firstPaintServerMs, "ms", 1, 50, "≤ 50 ms");
    PrintRow("the program's processor time until then", program.firstPaintRunMs, "ms", 1, std::nullopt, "");
    PrintRow("its time ready but waiting for a processor", program.firstPaintWaitMs, "ms", 1, std::nullopt, "");
    PrintRow("keystroke to repaint in the text box", samples.keystrokeMs, "ms", 3, 1, "≤ 1 ms");
    const std::string typing = std::to_string(options.typedCharacters) + " typed characters";
    PrintRow(typing.c_str(), samples.typingMs, "ms", 1, std::nullopt, "");
    PrintRow("idle RSS with the demo page", program.idleRssMB, "MB", 1, 25, "≤ 25 MB");
    const std::string blink = "CPU while the caret blinks " + std::to_string(options.blinkSeconds) + " s (% of a core)";
    PrintRow(blink.c_str(), samples.blinkCpuPercent, "%", 3, 0.2, "≤ 0.2 %");
    PrintRow("the same by the scheduler's run time (ns)", samples.blinkRunPercent, "%", 3, 0.2, "≤ 0.2 %");
    if (!options.floorProgram.empty()) {
        const StartSamples& floor = samples.floor;
        PrintRow("floor: a bare SDL window's start to its first paint", floor.firstPaintMs, "ms", 1, std::nullopt, "");
        PrintRow("floor: its processor time until then", floor.firstPaintRunMs, "ms", 1, std::nullopt, "");
        PrintRow("floor: its time waiting for a processor", floor.firstPaintWaitMs, "ms", 1, std::nullopt, "");
        PrintRow("floor: its idle RSS", floor.idleRssMB, "MB", 1, std::nullopt, "");
    }
    std::string blinks;
    for (int b : samples.blinksPerRun) blinks += (blinks.empty() ? "" : ", ") + std::to_string(b);
    std::printf(
        "\nCaret blinks seen per blink run: %s. Processor time from /proc (utime + stime, %ld ticks a second).\n",
        blinks.empty() ? "none" : blinks.c_str(), sysconf(_SC_CLK_TCK));
}

bool ParseOptions(int argc, char** argv, Options& options) {
    const std::pair<const char*, int*> counts[] = {
        {"--starts", &options.starts},
        {"--typing-runs", &options.typingRuns},
        {"--keystrokes", &options.keystrokesPerRun},
        {"--typed", &options.typedCharacters},
        {"--blink-runs", &options.blinkRuns},
        {"--blink-seconds", &options.blinkSeconds},
        {"--settle-ms", &options.settleMs},
        {"--floor-starts", &options.floorStarts},
    };
    const std::pair<const char*, std::string*> paths[] = {{"--program", &options.program},
                                                          {"--floor", &options.floorProgram},
                                                          {"--drive", &options.drive},
                                                          {"--work", &options.work}};
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto trace = std::find(arguments.begin(), arguments.end(), "--trace"); trace != arguments.end()) {
        options.trace = true;
        arguments.erase(trace);
    }
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const char* value = arguments[i + 1].c_str();
        bool known = false;
        for (const auto& [flag, target] : paths) {
            if (name == flag) *target = value, known = true;
        }
        for (const auto& [flag, target] : counts) {
            if (name != flag) continue;
            char* end = nullptr;
            const long number = std::strtol(value, &end, 10);
            if (*end || number < 0 || number > 1'000'000) return false;
            *target = static_cast<int>(number);
            known = true;
        }
        if (!known) return false;
    }
    return arguments.size() % 2 == 0 && !options.program.empty() && !options.drive.empty() && !options.work.empty() &&
        options.typingRuns <= options.starts && options.keystrokesPerRun % 2 == 0 &&
        (options.blinkRuns == 0 || options.blinkSeconds > 0);
}

}  // namespace
}  // namespace desktop_bench

int main(int argc, char** argv) {
    using namespace desktop_bench;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --program KOMALORE --drive FOLDER --work FOLDER [--starts N] [--typing-runs N]\n"
                     "       [--keystrokes EVEN_N] [--typed N] [--blink-runs N] [--blink-seconds N] [--settle-ms N]\n"
                     "       [--floor BARE_SDL_WINDOW [--floor-starts N]]\n"
                     "       [--trace]   (every damage event to stderr)\n",
                     argv[0]);
        return 2;
    }
    std::string error;
    auto x = XSession::Open(error);
    if (!x) {
        std::fprintf(stderr, "komalore_desktop_probe: %s\n", error.c_str());
        return 1;
    }
    x->TraceDamage(options.trace);
    Probe probe(options, *x);
    bool ok = probe.Prepare();
    // Typing runs first, then runs that only start, then the blink runs (each a start too), then
    // the bare window's starts.
    for (int i = 0; ok && i < options.starts; ++i) ok = probe.Run(i < options.typingRuns, false);
    for (int i = 0; ok && i < options.blinkRuns; ++i) ok = probe.Run(false, true);
    for (int i = 0; ok && !options.floorProgram.empty() && i < options.floorStarts; ++i) ok = probe.RunFloor();
    if (!ok) {
        std::fprintf(stderr, "komalore_desktop_probe: %s\n", probe.Error().c_str());
        return 1;
    }
    PrintTable(probe.Results(), options);
    return 0;
}

// The editor driven by a script of commands over an arbitrary page: zooming in and out any
// number of times, the temporary view, the overlay, saves into the drive (some onto a target
// that refuses them), the box texts and clicks, each followed by the paints it asks for.
//
// Input: a 16-bit little-endian script length, the script (its first 48 commands run), and the
// page file (the rest, any size). After every save the snapshot must be a whole 480 x 640 24-bit BMP (or the old file,
// where the target refused it), and no run may leave a file of a save behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_script.h"
#include "platform/files/file_replacement.h"
#include "platform/gdi/gdi_internal.h"
#include "res/resource.h"

namespace {

namespace fs = std::filesystem;
using komalore_test::HeadlessApp;

constexpr std::size_t kSnapshotBytes = 921654;
// Commands beyond these are not run, nor saves and zoom steps beyond theirs: an input's work is
// bounded well inside the fuzzer's 10 s limit on a loaded machine under the sanitizers, where a
// save (capture, write, check) costs about 0.1 s and a zoom step about 0.5 ms. (48 saves took
// 4.5 s there, and an input with ten saves and 900 zoom steps once ran past the limit.)
constexpr std::size_t kMaxCommands = 48;
constexpr int kMaxSaves = 8;
constexpr int kMaxZoomSteps = 1024;

// The script's bytes, read front to back; past the end every byte reads as 0.
class ScriptReader {
public:
    explicit ScriptReader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::uint8_t Byte() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0; }
    std::string Text(std::size_t length) {
        const std::string_view text = bytes_.substr(std::min(at_, bytes_.size()), length);
        at_ += text.size();
        return std::string(text);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void Command(HeadlessApp& app, int id) {
    SendMessageA(app.EditorWindow(), WM_COMMAND, static_cast<WPARAM>(MAKELONG(id, BN_CLICKED)), 0);
}

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz_editor: %s\n", what);
    std::abort();
}

std::uint32_t Le(const std::string& bytes, std::size_t offset, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]))
            << (8 * i);
    return v;
}

// A snapshot file as the writer must make it, whatever the page and the frame showed.
void CheckSnapshot(const std::string& file) {
    if (file.size() != kSnapshotBytes) Finding("a snapshot that isn't 921654 bytes");
    if (file.compare(0, 2, "BM") != 0 || Le(file, 2, 4) != kSnapshotBytes || Le(file, 10, 4) != 54 ||
        Le(file, 14, 4) != 40 || Le(file, 18, 4) != 480 || Le(file, 22, 4) != 640 || Le(file, 26, 2) != 1 ||
        Le(file, 28, 2) != 24 || Le(file, 30, 4) != 0) {
        Finding("a snapshot whose headers are wrong");
    }
}

// What stands at a snapshot's name before a save: a refusing target keeps its content.
enum class Target { Normal, ReadOnly, Folder, Link };

struct Run {
    Target saveTarget = Target::Normal;
    std::string refusedContent = "refused target";
};

void PrepareTarget(Run& run, std::uint8_t choice) {
    const fs::path drive = komalore_fuzz::Drive().Path();
    std::error_code ec;
    fs::permissions(drive / "img002.bmp", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(drive / "img002.bmp", ec);
    switch (choice % 4) {
        case 0: run.saveTarget = Target::Normal; break;
        case 1:
            komalore_fuzz::Drive().Write("img002.bmp", run.refusedContent);
            fs::permissions(drive / "img002.bmp", fs::perms(0444), ec);
            run.saveTarget = Target::ReadOnly;
            break;
        case 2:
            fs::create_directory(drive / "img002.bmp", ec);
            run.saveTarget = Target::Folder;
            break;
        default:
            fs::create_symlink("linked.bmp", drive / "img002.bmp", ec);
            run.saveTarget = Target::Link;
            break;
    }
}

void CheckSavedTarget(const Run& run) {
    const fs::path path = komalore_fuzz::Drive().Path() / "img002.bmp";
    switch (run.saveTarget) {
        case Target::Normal: CheckSnapshot(komalore_fuzz::Drive().Read("img002.bmp")); break;
        case Target::ReadOnly:
            if (komalore_fuzz::Drive().Read("img002.bmp") != run.refusedContent)
                Finding("a read-only target was replaced");
            break;
        case Target::Folder:
            if (!fs::is_directory(path)) Finding("a folder in the way was replaced");
            break;
        case Target::Link:
            if (!fs::is_symlink(path)) Finding("a linked target's link was replaced");
            CheckSnapshot(komalore_fuzz::Drive().Read("linked.bmp"));
            break;
    }
}

// The drive as each input finds it: the page, and nothing else.
void ResetDrive(std::string_view page) {
    const fs::path drive = komalore_fuzz::Drive().Path();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(drive, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(entry.path(), ec);
    }
    komalore_fuzz::Drive().Write("img001.BMP", std::string(page));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t scriptLength = size >= 2 ? std::min<std::size_t>(size - 2, data[0] | (data[1] << 8)) : 0;
    const std::string_view script = input.substr(std::min<std::size_t>(size, 2), scriptLength);
    const std::string_view page = input.substr(std::min<std::size_t>(size, 2 + scriptLength));
    // The layer's stock objects are made at their first use, in a first session that paints
    // and saves.
    static const bool warmedUp = (komalore_fuzz::RunEditor({[](HeadlessApp& app) { Command(app, IDC_SAVE); }}), true);
    (void)warmedUp;
    ResetDrive(page);

    Run run;
    std::vector<std::function<void(HeadlessApp&)>> actions;
    ScriptReader reader(script);
    int saves = 0;
    int zoomSteps = 0;
    while (!reader.AtEnd() && actions.size() < kMaxCommands) {
        const std::uint8_t op = reader.Byte();
        switch (op % 10) {
            case 0:
            case 1: {
                // Any number of steps: up to 256 in one command, and commands repeat.
                const int times = std::min(1 + reader.Byte(), kMaxZoomSteps - zoomSteps);
                if (times <= 0) break;
                zoomSteps += times;
                const int id = op % 10 == 0 ? IDC_ZOOM_IN : IDC_ZOOM_OUT;
                actions.push_back([times, id](HeadlessApp& app) {
                    for (int i = 0; i < times; ++i) Command(app, id);
                    komalore_fuzz::RepaintEditor(app);
                });
                break;
            }
            case 2:
            case 3: {
                const int id = op % 10 == 2 ? IDC_TEMP_VIEW : IDC_BALLOON;
                actions.push_back([id](HeadlessApp& app) {
                    Command(app, id);
                    komalore_fuzz::RepaintEditor(app);
                });
                break;
            }
            case 4:
                if (++saves > kMaxSaves) break;
                actions.push_back([&run](HeadlessApp& app) {
                    Command(app, IDC_SAVE);
                    CheckSavedTarget(run);
                });
                break;
            case 5:
                if (++saves > kMaxSaves) break;
                actions.push_back([](HeadlessApp& app) {
                    Command(app, IDC_TEMP_SAVE);
                    CheckSnapshot(komalore_fuzz::Drive().Read("tempimg001.bmp"));
                });
                break;
            case 6: {
                static constexpr int kBoxes[] = {IDC_TOP, IDC_LEFT, IDC_FONT_SIZE, IDC_TEXT};
                const int box = kBoxes[reader.Byte() % 4];
                std::string text = reader.Text(reader.Byte());
                // A box can't hold a NUL; the text ends there as the window text would.
                text.resize(std::strlen(text.c_str()));
                actions.push_back([box, text](HeadlessApp& app) {
                    SetWindowTextA(app.Control(box), text.c_str());
                    komalore_fuzz::RepaintEditor(app);
                });
                break;
            }
            case 7: {
                // A click anywhere on the editor's client area (and a little beyond it).
                const int x = reader.Byte() * 4 - 40;
                const int y = reader.Byte() * 4 - 40;
                actions.push_back([x, y](HeadlessApp& app) { app.Click(app.EditorWindow(), x, y); });
                break;
            }
            case 8: {
                // The snapshot just saved becomes the temporary page, as a letterer would put it
                // there to look at it.
                actions.push_back([](HeadlessApp&) {
                    const std::string snapshot = komalore_fuzz::Drive().Read("tempimg001.bmp");
                    if (!snapshot.empty()) komalore_fuzz::Drive().Write("tmpimg001.BMP", snapshot);
                });
                break;
            }
            default: {
                const std::uint8_t choice = reader.Byte();
                actions.push_back([&run, choice](HeadlessApp&) { PrepareTarget(run, choice); });
                break;
            }
        }
    }
    const std::size_t drawingObjectsBefore = platform::gdi::LiveObjectCount();
    komalore_fuzz::RunEditor(std::move(actions));
    // Every drawing object a session made went with it: one left behind per save or paint adds
    // up over a day's lettering.
    if (platform::gdi::LiveObjectCount() != drawingObjectsBefore) {
        std::fprintf(stderr, "drawing objects: %zu before, %zu after\n", drawingObjectsBefore,
                     platform::gdi::LiveObjectCount());
        Finding("a drawing object outlived the editor");
    }

    // Whatever happened, no save left a file of its own in the drive.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(komalore_fuzz::Drive().Path(), ec)) {
        if (entry.path().filename().string().rfind(platform::files::kSaveTemporaryPrefix, 0) == 0) {
            Finding("a save left its temporary file behind");
        }
    }
    return 0;
}

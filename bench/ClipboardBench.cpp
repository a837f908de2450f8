// The clipboard history's memory with large images: 60 distinct 4K
// screenshots copied in turn (the history keeps 30), then the bytes the
// items hold in memory (a 66-pixel thumbnail each; the PNG as copied waits in
// a file of the runtime folder), the bytes of those files, the process's RSS
// before and after, and the time one copy takes to be recorded (reading,
// decoding for the size and thumbnail, hashing, writing the file).
// Usage: bench_clipboard [copies] [width] [height]
#include "Base/Defaults.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Shelf/TrayStorage.h"
#include "Platform/Pasteboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// A screenshot-like picture, different per copy: flat areas with text-like
// detail, and a photo (noise) in a quarter of it, which is what PNG keeps large.
QImage screenshot(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30 + seed % 200, 40, 60));
    for (int y = 0; y < h; y += 24)
        for (int x = (seed * 7) % 40; x < w; x += 40)
            image.setPixel(x, y, qRgb(240, 240, 240));
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < h / 2; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w / 2; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] =
                qRgb(int(state & 0x3f) + 100, int((state >> 8) & 0x3f) + 90, int((state >> 16) & 0x3f) + 80);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int copies = argc > 1 ? std::atoi(argv[1]) : 60;
    const int w = argc > 2 ? std::atoi(argv[2]) : 3840;
    const int h = argc > 3 ? std::atoi(argv[3]) : 2160;

    MemoryPasteboard pasteboard;
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    ClipboardState::Setup setup;
    setup.pasteboard = &pasteboard;
    setup.defaults = defaults.get();
    ClipboardState clipboard(setup);
    clipboard.updateWatch();

    const long before = rssKiB();
    // The pictures are encoded up front, so only the history's own work is timed.
    std::vector<QByteArray> pngs;
    for (int i = 0; i < copies; ++i)
        pngs.push_back(TrayStorage::png(screenshot(w, h, i)));

    double recordMs = 0;
    for (const QByteArray& png : pngs) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("image/png"), png);
        pasteboard.set(std::move(data));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        recordMs += double(timer.nsecsElapsed()) / 1e6;
    }
    pngs.clear();
    pngs.shrink_to_fit();
    // Hands the freed test pictures back, so RSS shows what the history keeps.
    malloc_trim(0);

    qint64 pngBytes = 0;
    qint64 fileBytes = 0;
    qint64 thumbBytes = 0;
    for (const ClipboardState::Item& item : clipboard.items()) {
        pngBytes += item.image.size();
        std::error_code ignored;
        if (!item.imageFile.empty())
            fileBytes += qint64(std::filesystem::file_size(item.imageFile, ignored));
        thumbBytes += item.thumbnail.sizeInBytes();
    }
    const qint64 decoded = qint64(w) * h * 4 * clipboard.items().size();
    std::printf("copies %d of %dx%d, items kept %lld\n", copies, w, h,
                static_cast<long long>(clipboard.items().size()));
    std::printf("held in memory: PNG %.1f MiB + thumbnails %.2f MiB (decoded pictures would be %.0f MiB)\n",
                double(pngBytes) / (1 << 20), double(thumbBytes) / (1 << 20), double(decoded) / (1 << 20));
    std::printf("in files of %s: %.1f MiB\n", clipboard.images().folder().c_str(), double(fileBytes) / (1 << 20));
    std::printf("RSS %ld KiB at start, %ld KiB with the history\n", before, rssKiB());
    std::printf("recording one copy: %.1f ms on average\n", recordMs / copies);
    return 0;
}

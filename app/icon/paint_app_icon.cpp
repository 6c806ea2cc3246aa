// Paints the application's icon for installation, from the same drawing as the window's icon: one PNG per
// size in a hicolor theme tree, and a Windows .ico holding the sizes Explorer and the taskbar ask for.
//
//   tarvenix_paint_icon <output folder>
//     <output folder>/hicolor/<N>x<N>/apps/tarvenix.png   for each installed size
//     <output folder>/tarvenix.ico
#include <cstdint>
#include <cstdio>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include "app/shell/theme.h"

namespace {

constexpr int PNG_SIZES[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
constexpr int ICO_SIZES[] = {16, 24, 32, 48, 64, 256};

QByteArray png_of(int size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tarvenix::shell::draw_app_icon(size).save(&buffer, "PNG");
    return bytes;
}

void put_u16(QByteArray& out, std::uint16_t value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>(value >> 8));
}

void put_u32(QByteArray& out, std::uint32_t value) {
    put_u16(out, static_cast<std::uint16_t>(value & 0xffff));
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// An icon file whose images are PNG streams (read by every Windows since Vista and by windres).
QByteArray ico_of(const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int size : sizes) {
        images.push_back(png_of(size));
    }
    QByteArray out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // type: icon
    put_u16(out, static_cast<std::uint16_t>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto edge = static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 stands for 256
        out.append(edge);
        out.append(edge);
        out.append('\0');  // no palette
        out.append('\0');  // reserved
        put_u16(out, 1);   // colour planes
        put_u16(out, 32);  // bits per pixel
        put_u32(out, static_cast<std::uint32_t>(images[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    return out;
}

bool write(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        std::fprintf(stderr, "tarvenix_paint_icon: cannot create the folder of %s\n", qPrintable(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "tarvenix_paint_icon: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvenix_paint_icon <output folder>\n");
        return 2;
    }
    // Painting into an image needs no display and no application object.
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : PNG_SIZES) {
        const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/tarvenix.png").arg(out).arg(size);
        if (!write(path, png_of(size))) {
            return 1;
        }
    }
    return write(out + QStringLiteral("/tarvenix.ico"), ico_of({std::begin(ICO_SIZES), std::end(ICO_SIZES)}))
               ? 0
               : 1;
}

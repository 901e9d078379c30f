// Draws the About window's pictures: the logo (130 x 75, JPEG) and three pictures (175 x 57,
// 175 x 57, 175 x 56, GIF); and the program icon, the logo's plate on its pitch, at 16, 24, 32,
// 48 and 256 pixels (bkw0001.ico for Windows, bkw0001.png, the largest, for Linux desktops).
//
//   bkw-make-about-pictures OUTDIR        writes logo.jpg, image1.gif, image2.gif, image3.gif,
//                                         bkw0001.ico and bkw0001.png
//   bkw-make-about-pictures --check DIR   exits 1 unless the files in DIR are what it draws
//
// The drawing uses solid fills without antialiasing, so the output is the same on every run and
// each picture has few colours; Qt writes the JPEG and the PNG, the encoders below write the GIFs
// and the icon file. The lossless files are checked by their pixels, the others by their bytes.
#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- drawing helpers --------------------------------------------------------------------------

QImage NewCanvas(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Horizontal bands from top colour to bottom colour, in a few solid steps.
void FillBands(QPainter& painter, const QRect& area, QColor top, QColor bottom, int steps) {
    for (int step = 0; step < steps; ++step) {
        const int y0 = area.top() + area.height() * step / steps;
        const int y1 = area.top() + area.height() * (step + 1) / steps;
        const auto mix = [&](int a, int b) { return a + (b - a) * step / (steps - 1); };
        const QColor colour(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                            mix(top.blue(), bottom.blue()));
        painter.fillRect(QRect(area.left(), y0, area.width(), y1 - y0), colour);
    }
}

// A 5 x 7 block font with the letters the logo needs.
using TGlyph = std::array<const char*, 7>;

const std::map<char, TGlyph>& BlockFont() {
    static const std::map<char, TGlyph> font = {
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    };
    return font;
}

constexpr int GlyphColumns = 5;
constexpr int GlyphRows = 7;

int BlockTextWidth(const std::string& text, int cell) {
    const int count = static_cast<int>(text.size());
    return count * GlyphColumns * cell + (count - 1) * cell;
}

void DrawBlockText(QPainter& painter, const std::string& text, QPoint origin, int cell,
                   QColor colour) {
    int left = origin.x();
    for (char letter : text) {
        const TGlyph& glyph = BlockFont().at(letter);
        int top = origin.y();
        for (const char* line : glyph) {
            for (int column = 0; column < GlyphColumns; ++column)
                if (line[column] == '#')
                    painter.fillRect(left + column * cell, top, cell, cell, colour);
            top += cell;
        }
        left += (GlyphColumns + 1) * cell;
    }
}

void DrawPitchMarkings(QPainter& painter, const QRect& pitch, int circleRadius) {
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(pitch);
    const QPoint centre = pitch.center();
    painter.drawLine(centre.x(), pitch.top(), centre.x(), pitch.bottom());
    painter.drawEllipse(centre, circleRadius, circleRadius);
    const int boxHeight = pitch.height() / 2;
    const int boxWidth = pitch.width() / 10;
    painter.drawRect(pitch.left(), centre.y() - boxHeight / 2, boxWidth, boxHeight);
    painter.drawRect(pitch.right() - boxWidth, centre.y() - boxHeight / 2, boxWidth, boxHeight);
}

void DrawFootball(QPainter& painter, QPoint centre, int radius) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius, radius);
    const int r = radius * 2 / 5;
    QPolygon pentagon;
    pentagon << QPoint(centre.x(), centre.y() - r) << QPoint(centre.x() + r, centre.y() - r / 3)
             << QPoint(centre.x() + r * 2 / 3, centre.y() + r)
             << QPoint(centre.x() - r * 2 / 3, centre.y() + r)
             << QPoint(centre.x() - r, centre.y() - r / 3);
    painter.setBrush(Qt::black);
    painter.drawPolygon(pentagon);
    for (const QPoint& corner : pentagon) {
        const QPoint outward = corner + (corner - centre) * 3 / 2;
        painter.drawLine(corner, outward);
    }
}

// ---- the four pictures ------------------------------------------------------------------------

QImage DrawLogo() {
    QImage image = NewCanvas(130, 75);
    QPainter painter(&image);
    FillBands(painter, image.rect(), QColor(0, 96, 32), QColor(24, 152, 56), 8);
    DrawPitchMarkings(painter, image.rect().adjusted(3, 3, -4, -4), 13);
    const std::string name = "BKW";
    const int cell = 4;
    const QPoint origin((image.width() - BlockTextWidth(name, cell)) / 2,
                        (image.height() - GlyphRows * cell) / 2);
    const QRect plate(origin - QPoint(6, 6),
                      QSize(BlockTextWidth(name, cell) + 13, GlyphRows * cell + 13));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0, 64, 24));
    painter.drawRect(plate);
    DrawBlockText(painter, name, origin + QPoint(2, 2), cell, QColor(0, 24, 8));
    DrawBlockText(painter, name, origin, cell, QColor(255, 214, 0));
    return image;
}

// A club scarf: coloured stripes with a football at each end.
QImage DrawScarf() {
    QImage image = NewCanvas(175, 57);
    QPainter painter(&image);
    const std::array<QColor, 2> stripes = {QColor(0, 56, 168), QColor(250, 250, 250)};
    const int stripeWidth = 12;
    std::size_t stripe = 0;
    for (int x = 0; x < image.width(); x += stripeWidth, ++stripe)
        painter.fillRect(x, 0, stripeWidth, image.height(), stripes[stripe % stripes.size()]);
    painter.fillRect(0, 0, image.width(), 6, QColor(200, 16, 32));
    painter.fillRect(0, image.height() - 6, image.width(), 6, QColor(200, 16, 32));
    DrawFootball(painter, QPoint(28, 28), 17);
    DrawFootball(painter, QPoint(146, 28), 17);
    return image;
}

// A tactics board: a pitch with a 4-4-2 side in red and the ball.
QImage DrawTacticsBoard() {
    QImage image = NewCanvas(175, 57);
    QPainter painter(&image);
    FillBands(painter, image.rect(), QColor(16, 120, 40), QColor(40, 160, 64), 6);
    DrawPitchMarkings(painter, image.rect().adjusted(2, 2, -3, -3), 9);
    const std::array<std::pair<int, std::vector<int>>, 4> lines = {{
        {12, {28}},
        {42, {10, 22, 34, 46}},
        {76, {10, 22, 34, 46}},
        {106, {20, 36}},
    }};
    painter.setPen(QPen(QColor(96, 0, 0), 1));
    painter.setBrush(QColor(224, 32, 32));
    for (const auto& [x, ys] : lines)
        for (int y : ys)
            painter.drawEllipse(QPoint(x, y), 3, 3);
    painter.setPen(QPen(QColor(255, 230, 0), 2));
    painter.drawLine(110, 28, 140, 20);
    painter.drawLine(140, 20, 134, 17);
    painter.drawLine(140, 20, 135, 25);
    DrawFootball(painter, QPoint(152, 18), 5);
    return image;
}

// A shortlist: ticked rows under a magnifying glass.
QImage DrawShortlist() {
    QImage image = NewCanvas(175, 56);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(248, 244, 224));
    painter.setPen(QPen(QColor(128, 112, 80), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    struct TListRow {
        int Length;
        bool Ticked;
    };
    const std::array<TListRow, 4> rows = {{{70, true}, {54, true}, {82, false}, {60, true}}};
    int top = 7;
    for (const TListRow& row : rows) {
        painter.setPen(QPen(QColor(64, 64, 64), 1));
        painter.setBrush(Qt::white);
        painter.drawRect(8, top, 8, 8);
        if (row.Ticked) {
            painter.setPen(QPen(QColor(0, 144, 48), 2));
            painter.drawLine(10, top + 4, 12, top + 6);
            painter.drawLine(12, top + 6, 15, top + 1);
        }
        painter.fillRect(22, top + 2, row.Length, 4, QColor(96, 96, 120));
        top += 12;
    }
    painter.setPen(QPen(QColor(40, 40, 40), 4));
    painter.drawLine(150, 40, 164, 52);
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    painter.setBrush(QColor(200, 232, 255));
    painter.drawEllipse(QPoint(136, 26), 15, 15);
    return image;
}

// ---- the program icon -------------------------------------------------------------------------

const std::array<int, 5> IconSizes = {16, 24, 32, 48, 256};

// The logo's plate with its yellow letters on the pitch, square. From 24 pixels on it reads
// "BKW"; at 16 the plate fills the icon and holds the "B".
QImage DrawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    FillBands(painter, image.rect(), QColor(0, 96, 32), QColor(24, 152, 56), size >= 32 ? 8 : 4);
    if (size >= 48)
        DrawPitchMarkings(
            painter, image.rect().adjusted(size / 16, size / 16, -size / 16 - 1, -size / 16 - 1),
            size / 8);
    const std::string name = size >= 24 ? "BKW" : "B";
    const int padding = size >= 24 ? std::max(2, size / 16) : 0;
    const int cell = std::max(1, (size - 2 * padding - 4) / BlockTextWidth(name, 1));
    const QSize text(BlockTextWidth(name, cell), GlyphRows * cell);
    // The plate's margin around the letters, as much as the icon has room for.
    const int margin = std::max(1, cell * 3 / 2);
    const QSize room((size - text.width()) / 2, (size - text.height()) / 2);
    const QSize margins(std::min(margin, room.width()), std::min(margin, room.height()));
    const QRect plate(QPoint(room.width() - margins.width(), room.height() - margins.height()),
                      text + 2 * margins);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0, 64, 24));
    painter.drawRect(plate.adjusted(0, 0, -1, -1));
    const QPoint origin = plate.topLeft() + QPoint(margins.width(), margins.height());
    const int shadow = cell / 2;
    if (shadow > 0 && shadow < std::min(margins.width(), margins.height()))
        DrawBlockText(painter, name, origin + QPoint(shadow, shadow), cell, QColor(0, 24, 8));
    DrawBlockText(painter, name, origin, cell, QColor(255, 214, 0));
    return image;
}

std::vector<QImage> ProgramIcons() {
    std::vector<QImage> icons;
    for (int size : IconSizes)
        icons.push_back(DrawProgramIcon(size));
    return icons;
}

// ---- GIF encoder ------------------------------------------------------------------------------

// The image as palette indices, with a palette of its colours (at most 256).
struct TIndexedImage {
    int Width = 0;
    int Height = 0;
    std::vector<QRgb> Palette;
    std::vector<unsigned char> Pixels;
};

TIndexedImage ToIndexed(const QImage& image) {
    TIndexedImage indexed{image.width(), image.height(), {}, {}};
    std::map<QRgb, unsigned char> indexOf;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y) | 0xff000000u;
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                if (indexed.Palette.size() == 256)
                    throw std::runtime_error("picture has more than 256 colours");
                const auto index = static_cast<unsigned char>(indexed.Palette.size());
                found = indexOf.emplace(colour, index).first;
                indexed.Palette.push_back(colour);
            }
            indexed.Pixels.push_back(found->second);
        }
    }
    return indexed;
}

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
class TCodeWriter {
public:
    explicit TCodeWriter(QByteArray& out) : Out(out) {}

    void Write(unsigned code, int width) {
        Bits |= code << BitCount;
        BitCount += width;
        while (BitCount >= 8) {
            PutByte(static_cast<char>(Bits & 0xff));
            Bits >>= 8;
            BitCount -= 8;
        }
    }

    void Finish() {
        if (BitCount > 0)
            PutByte(static_cast<char>(Bits & 0xff));
        FlushBlock();
        Out.append('\0');
    }

private:
    void PutByte(char byte) {
        Block.append(byte);
        if (Block.size() == 255)
            FlushBlock();
    }

    void FlushBlock() {
        if (Block.isEmpty())
            return;
        Out.append(static_cast<char>(Block.size()));
        Out.append(Block);
        Block.clear();
    }

    QByteArray& Out;
    QByteArray Block;
    unsigned Bits = 0;
    int BitCount = 0;
};

void AppendWord(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

// LZW-compressed image data with 8-bit minimum code size.
void AppendLzwData(QByteArray& out, const std::vector<unsigned char>& pixels) {
    constexpr int MinCodeSize = 8;
    constexpr unsigned ClearCode = 1u << MinCodeSize;
    constexpr unsigned EndCode = ClearCode + 1;
    constexpr unsigned MaxCode = 4095;
    out.append(static_cast<char>(MinCodeSize));
    TCodeWriter writer(out);
    std::map<std::pair<unsigned, unsigned char>, unsigned> table;
    int codeSize = MinCodeSize + 1;
    unsigned lastCode = EndCode;
    writer.Write(ClearCode, codeSize);
    unsigned prefix = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const unsigned char next = pixels[i];
        if (const auto found = table.find({prefix, next}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.Write(prefix, codeSize);
        table[{prefix, next}] = ++lastCode;
        if (lastCode >= (1u << codeSize))
            ++codeSize;
        if (lastCode == MaxCode) {
            writer.Write(ClearCode, codeSize);
            table.clear();
            codeSize = MinCodeSize + 1;
            lastCode = EndCode;
        }
        prefix = next;
    }
    writer.Write(prefix, codeSize);
    writer.Write(EndCode, codeSize);
    writer.Finish();
}

QByteArray EncodeGif(const QImage& image) {
    const TIndexedImage indexed = ToIndexed(image);
    QByteArray out("GIF89a");
    AppendWord(out, indexed.Width);
    AppendWord(out, indexed.Height);
    out.append(static_cast<char>(0xf7)); // global colour table of 256 entries, 8 bits per primary
    out.append('\0');                    // background colour index
    out.append('\0');                    // square pixels
    for (std::size_t index = 0; index < 256; ++index) {
        const QRgb colour = index < indexed.Palette.size() ? indexed.Palette[index] : 0;
        out.append(static_cast<char>(qRed(colour)));
        out.append(static_cast<char>(qGreen(colour)));
        out.append(static_cast<char>(qBlue(colour)));
    }
    out.append(',');
    AppendWord(out, 0);
    AppendWord(out, 0);
    AppendWord(out, indexed.Width);
    AppendWord(out, indexed.Height);
    out.append('\0'); // no local colour table, not interlaced
    AppendLzwData(out, indexed.Pixels);
    out.append(';');
    return out;
}

// ---- icon encoder -----------------------------------------------------------------------------

// The lowest `bytes` bytes of value, at most 4, lowest first.
void AppendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QByteArray EncodePng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw std::runtime_error("PNG writer: " + writer.errorString().toStdString());
    return out;
}

// An icon image as Windows stores it in an icon file: a bitmap header, the pixels bottom-up in
// blue, green, red, alpha, then the transparency mask (all opaque), rows padded to 4 bytes.
QByteArray EncodeIconBitmap(const QImage& icon) {
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskRow = (size + 31) / 32 * 4;
    QByteArray out;
    const auto u32 = [](int value) { return static_cast<std::uint32_t>(value); };
    AppendLittleEndian(out, 40, 4);            // header size
    AppendLittleEndian(out, u32(size), 4);     // width
    AppendLittleEndian(out, u32(2 * size), 4); // height of pixels and mask together
    AppendLittleEndian(out, 1, 2);             // planes
    AppendLittleEndian(out, 32, 2);            // bits per pixel
    AppendLittleEndian(out, 0, 4);             // no compression
    AppendLittleEndian(out, u32(size * size * 4 + size * maskRow), 4);
    out.append(QByteArray(16, '\0')); // resolution and palette: none
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            AppendLittleEndian(out, image.pixel(x, y), 4);
    out.append(QByteArray(size * maskRow, '\0'));
    return out;
}

// An icon file with one image per size: bitmaps up to 48 pixels, which every Windows reads, and
// PNG for 256, as Windows stores its large icons.
QByteArray EncodeIco(const std::vector<QImage>& icons) {
    constexpr int HeaderSize = 6;
    constexpr int EntrySize = 16;
    std::vector<QByteArray> images;
    for (const QImage& icon : icons)
        images.push_back(icon.width() >= 256 ? EncodePng(icon) : EncodeIconBitmap(icon));
    QByteArray out;
    AppendLittleEndian(out, 0, 2); // reserved
    AppendLittleEndian(out, 1, 2); // an icon file
    AppendLittleEndian(out, static_cast<std::uint32_t>(icons.size()), 2);
    std::uint32_t offset = HeaderSize + EntrySize * static_cast<std::uint32_t>(icons.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const auto size = static_cast<std::uint32_t>(icons[i].width());
        AppendLittleEndian(out, size >= 256 ? 0 : size, 1); // 0 stands for 256
        AppendLittleEndian(out, size >= 256 ? 0 : size, 1);
        AppendLittleEndian(out, 0, 1);  // no palette
        AppendLittleEndian(out, 0, 1);  // reserved
        AppendLittleEndian(out, 1, 2);  // planes
        AppendLittleEndian(out, 32, 2); // bits per pixel
        AppendLittleEndian(out, static_cast<std::uint32_t>(images[i].size()), 4);
        AppendLittleEndian(out, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

// The images a file holds, as Qt's readers decode them.
std::vector<QImage> DecodeAll(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    std::vector<QImage> images;
    for (;;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        images.push_back(image.convertToFormat(QImage::Format_ARGB32));
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

QByteArray EncodeJpeg(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image))
        throw std::runtime_error("JPEG writer: " + writer.errorString().toStdString());
    return out;
}

// Decodes the file again with Qt's own reader, so a picture the window cannot show is never
// written. GIF must give back the exact pixels; JPEG only its size.
void VerifyDecodes(const QByteArray& bytes, const char* format, const QImage& drawn) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    if (decoded.size() != drawn.size())
        throw std::runtime_error(std::string(format) +
                                 " picture does not decode: " + reader.errorString().toStdString());
    if (std::string(format) == "gif" && decoded != drawn)
        throw std::runtime_error("GIF picture decodes to other pixels");
}

struct TPicture {
    const char* FileName;
    const char* Format;
    QImage (*Draw)();
};

const std::array<TPicture, 4> Pictures = {{
    {"logo.jpg", "jpeg", DrawLogo},
    {"image1.gif", "gif", DrawScarf},
    {"image2.gif", "gif", DrawTacticsBoard},
    {"image3.gif", "gif", DrawShortlist},
}};

QByteArray Encode(const TPicture& picture) {
    const QImage drawn = picture.Draw();
    const QByteArray bytes =
        std::string(picture.Format) == "gif" ? EncodeGif(drawn) : EncodeJpeg(drawn);
    VerifyDecodes(bytes, picture.Format, drawn);
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The program icon's files. Their encoders may differ between Qt builds, so a file is current
// when it decodes to the drawn images.
struct TIconFile {
    const char* FileName;
    const char* Format;
    std::vector<QImage> Images;
    QByteArray Bytes;
};

std::vector<TIconFile> IconFiles() {
    const std::vector<QImage> icons = ProgramIcons();
    std::vector<TIconFile> files = {
        {"bkw0001.ico", "ico", icons, EncodeIco(icons)},
        {"bkw0001.png", "png", {icons.back()}, EncodePng(icons.back())},
    };
    for (const TIconFile& file : files)
        if (DecodeAll(file.Bytes, file.Format) != file.Images)
            throw std::runtime_error(std::string(file.FileName) + " does not decode to its icons");
    return files;
}

int Run(const QStringList& arguments) {
    const bool check = arguments.size() == 3 && arguments[1] == "--check";
    if (!check && arguments.size() != 2) {
        std::fprintf(stderr, "usage: bkw-make-about-pictures OUTDIR | --check DIR\n");
        return 2;
    }
    const QString directory = arguments.back() + '/';
    int stale = 0;
    const auto reportStale = [&stale](const QString& path) {
        std::fprintf(stderr, "%s differs from what bkw-make-about-pictures draws\n",
                     qPrintable(path));
        ++stale;
    };
    for (const TPicture& picture : Pictures) {
        const QByteArray bytes = Encode(picture);
        const QString path = directory + picture.FileName;
        if (!check)
            WriteAll(path, bytes);
        else if (ReadAll(path) != bytes)
            reportStale(path);
    }
    for (const TIconFile& file : IconFiles()) {
        const QString path = directory + file.FileName;
        if (!check)
            WriteAll(path, file.Bytes);
        else if (DecodeAll(ReadAll(path), file.Format) != file.Images)
            reportStale(path);
    }
    return stale == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    try {
        return Run(application.arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bkw-make-about-pictures: %s\n", error.what());
        return 1;
    }
}

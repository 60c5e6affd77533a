/*
 * Exercises picture recognition, clipboard pasting and desktop shortcut writing against real
 * temporary files, a memory stream and the application's clipboard. The shortcut tests first
 * redirect the desktop to a temporary folder, then let CrearAccesoDirecto write there and compare
 * the whole text of the result. Argument quoting is also checked by itself, without the file
 * around it.
 */
#include "controls/VexorUtilsWin.h"

#include "base/streams.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The local QFile closes on return, which flushes the bytes before the caller opens the path
// again.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(Pictures, KindByExtensionThenByContent) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        // Empty contents show that a known extension decides alone. A .gif name does not, so the
        // leading bytes are tried: FF D8 gives gcJPEG, while a PNG signature cut to 6 of its 8
        // bytes gives gcNone. A plain literal ends at its first zero, so h.dat holds just "BM6".
        QByteArray bytes;
        TGraphicClass kind;
    } cases[] = {
        {"a.BMP", "", gcBitmap},
        {"b.png", "", gcPNG},
        {"c.Ico", "", gcIcon},
        {"d.jpg", "", gcJPEG},
        {"e.JPEG", "", gcJPEG},
        {"f.gif", "GIF89a", gcNone},
        {"g.gif", QByteArray("\xFF\xD8\xFF\xE0", 4), gcJPEG},
        {"h.dat", "BM6\0\0\0", gcBitmap},
        {"i.dat", QByteArray("\x89PNG\r\n\x1A\n", 8), gcPNG},
        {"j.dat", QByteArray("\x89PNG\r\n", 6), gcNone},
        {"k", "", gcNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TipoImagenArchivo(WriteFile(dir, c.name, c.bytes)), c.kind) << c.name;
}

TEST(Pictures, StreamIsLeftAtTheStart) {
    TMemoryStream stream;
    stream.Write("\xFF\xD8rest", 6);
    EXPECT_EQ(stream.Position(), 6);
    // The write left the position at 6, so recognising the first two bytes requires going back to
    // the start before reading.
    EXPECT_EQ(TipoImagen(stream), gcJPEG);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(Pictures, GraphicsOfEachKind) {
    for (TGraphicClass kind : {gcBitmap, gcPNG, gcIcon, gcJPEG}) {
        const auto graphic = CrearGrafico(kind);
        ASSERT_TRUE(graphic);
        EXPECT_EQ(graphic->Kind(), kind);
        EXPECT_TRUE(graphic->Empty());
    }
    EXPECT_FALSE(CrearGrafico(gcNone));
}

TEST(Pictures, PasteTakesAnImageOnly) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setText("solo texto");
    EXPECT_FALSE(PegarImagenDelPortapapeles(picture));
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(changes, 0);
    QApplication::clipboard()->setImage(image);
    ASSERT_TRUE(PegarImagenDelPortapapeles(picture));
    EXPECT_EQ(picture.Image().size(), QSize(4, 3));
    EXPECT_EQ(changes, 1);
}

namespace {

// The desktop folder pointed at a temporary folder through the XDG user-dirs file.
class DesktopFolder : public ::testing::Test {
protected:
    // The file must be closed before the variable points at its folder, or a reader could find it
    // still empty.
    DesktopFolder() {
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        QFile dirs(config_.filePath("user-dirs.dirs"));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop_.path().toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }
    // The variable belongs to the whole process, so later tests would otherwise look in a deleted
    // folder.
    ~DesktopFolder() override { qputenv("XDG_CONFIG_HOME", oldConfig_); }

    // A file that can't be opened reads as an empty string, so a missing shortcut fails the
    // comparison.
    QString Read(const QString& name) const {
        QFile file(desktop_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir config_;
    QTemporaryDir desktop_;
    QByteArray oldConfig_;
};

} // namespace

TEST_F(DesktopFolder, ShortcutFileIsWrittenWholeAndExecutable) {
    // Two escapings add up in Exec. Quoting the argument turns "clave" into \"clave\", $HOME into
    // \$HOME and 100% into 100%%; writing it as a desktop entry value then doubles the
    // backslashes.
    CrearAccesoDirecto("VexorKuz Demo", "/opt/vexor kuz/vexorkuz",
                       {"-c", "Mi \"clave\" $HOME 100%"});
    const QString expected = "[Desktop Entry]\nType=Application\nName=VexorKuz Demo\n"
                             "Exec=\"/opt/vexor kuz/vexorkuz\" -c \"Mi \\\\\"clave\\\\\" "
                             "\\\\$HOME 100%%\"\nPath=/opt/vexor kuz/\n";
    EXPECT_EQ(Read("VexorKuz Demo.desktop"), expected);
    const auto permissions = QFile::permissions(desktop_.filePath("VexorKuz Demo.desktop"));
    EXPECT_TRUE(permissions & QFile::ExeOwner);

    // The same name replaces the file, and the shorter text must leave no tail of the longer one.
    CrearAccesoDirecto("VexorKuz Demo", "/usr/bin/vexorkuz", {});
    EXPECT_EQ(Read("VexorKuz Demo.desktop"), "[Desktop Entry]\nType=Application\n"
                                             "Name=VexorKuz Demo\nExec=/usr/bin/vexorkuz\n"
                                             "Path=/usr/bin/\n");
}

TEST_F(DesktopFolder, NameCannotLeaveTheFolder) {
    // Both slashes and the control character become underscores, hence the two in a row before the
    // x.
    CrearAccesoDirecto("../fuera/\x01x", "/usr/bin/vexorkuz", {});
    EXPECT_TRUE(QFile::exists(desktop_.filePath(".._fuera__x.desktop")));
}

TEST(DesktopExec, ArgumentsAreQuotedOnlyWhenNeeded) {
    EXPECT_EQ(DesktopExecArgument("-c"), "-c");
    EXPECT_EQ(DesktopExecArgument("50%"), "50%%");
    // Without quotes an empty argument would vanish from the command line.
    EXPECT_EQ(DesktopExecArgument(""), "\"\"");
    EXPECT_EQ(DesktopExecArgument("a b"), "\"a b\"");
    EXPECT_EQ(DesktopExecArgument("a`b\\c"), "\"a\\`b\\\\c\"");
}

/*
 * Checks the choosers for files, folders and colours without opening a desktop dialog, and the
 * conversion of filter texts to Qt's form. Each setter installs a routine in place of the dialog
 * and returns the one it replaced. An installed routine stays until the next setter call, so a
 * test has to put the earlier one back, through Replaced or by hand.
 */
#include "platform/forms/choosers.h"

#include <gtest/gtest.h>

namespace {

// Puts the routine a test replaced back, whatever the test does.
template <typename Proc, typename Setter> class Replaced {
public:
    // One call of the setter both installs the new routine and yields the old one, which is kept
    // for the destructor.
    Replaced(Setter setter, Proc proc) : setter_(setter), previous_(setter(std::move(proc))) {}
    ~Replaced() { setter_(previous_); }

private:
    Setter setter_;
    Proc previous_;
};

} // namespace

TEST(Choosers, FiltersTakeQtsForm) {
    // The text alternates descriptions and patterns, split by bars. Semicolons between patterns
    // become spaces, entries are joined with two semicolons, and *.* becomes a single star. A bar
    // at the end adds no entry, and a description without patterns gets the star. Brackets that
    // hold no pattern, as in "(copia)", stay part of the description.
    const struct {
        const char* text;
        const char* qt;
    } cases[] = {
        {"Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*",
         "Ficheros de texto (*.txt *.log *.dat);;Todos los ficheros (*)"},
        {"Hojas de cálculo|*.xls", "Hojas de cálculo (*.xls)"},
        {"Ficheros XML|*.xml|", "Ficheros XML (*.xml)"},
        {"Todo", "Todo (*)"},
        {"", ""},
        // Patterns the description already shows are written once.
        {"Ficheros xml (*.xml)|*.xml|Todos los ficheros (*.*)|*.*",
         "Ficheros xml (*.xml);;Todos los ficheros (*)"},
        {"Texto (*.txt;*.log)|*.txt;*.log", "Texto (*.txt *.log)"},
        {"Informe (copia)|*.vkp", "Informe (copia) (*.vkp)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogFilter(QString::fromUtf8(c.text)), QString::fromUtf8(c.qt)) << c.text;
}

TEST(Choosers, ASavedNameWithoutExtensionGetsTheDefaultOne) {
    // The routine captures these two by reference: the loop changes the answer without installing
    // it again, and reads back the choice it received.
    QString answer;
    TFileChoice seen;
    Replaced<TChooseFileProc, decltype(&SetChooseSaveFileProc)> replaced(
        SetChooseSaveFileProc, [&](QWidget*, const TFileChoice& choice) {
            seen = choice;
            return answer;
        });
    TFileChoice choice{"Exportar", "/tmp", "datos", "Texto|*.txt", ".txt"};
    // An extension is added when the file name has none, with a dot supplied for "csv". The dot in
    // the folder v1.0 does not count as one. An empty default adds nothing, and a cancelled choice
    // stays empty.
    const struct {
        QString chosen;
        QString defaultExt;
        QString saved;
    } cases[] = {
        {"/tmp/datos", ".txt", "/tmp/datos.txt"},
        {"/tmp/datos", "csv", "/tmp/datos.csv"},
        {"/tmp/datos.log", ".txt", "/tmp/datos.log"},
        {"/tmp/v1.0/datos", ".txt", "/tmp/v1.0/datos.txt"},
        {"/tmp/datos", "", "/tmp/datos"},
        {"", ".txt", ""}, // cancelled
    };
    for (const auto& c : cases) {
        answer = c.chosen;
        choice.DefaultExt = c.defaultExt;
        EXPECT_EQ(ChooseSaveFile(nullptr, choice), c.saved) << c.chosen.toStdString();
        EXPECT_EQ(seen.Title, "Exportar");
    }
}

TEST(Choosers, ASetterReturnsTheRoutineItReplaced) {
    const TChooseColorProc red = [](QWidget*, TColor& colour) {
        colour = clRed;
        return true;
    };
    const TChooseColorProc cancel = [](QWidget*, TColor&) { return false; };
    // Kept until the end of the colour checks, where it is installed again.
    const TChooseColorProc desktop = SetChooseColorProc(red);
    TColor colour = clWhite;
    EXPECT_TRUE(ChooseColor(nullptr, colour));
    EXPECT_EQ(colour, clRed);

    const TChooseColorProc previous = SetChooseColorProc(cancel);
    colour = clWhite;
    EXPECT_FALSE(ChooseColor(nullptr, colour));
    // A cancelled choice leaves the caller's colour as it was.
    EXPECT_EQ(colour, clWhite);
    ASSERT_TRUE(previous);
    EXPECT_TRUE(previous(nullptr, colour)); // the routine handed back is the one replaced
    EXPECT_EQ(colour, clRed);
    SetChooseColorProc(desktop);

    QString folderAsked;
    const TChooseFolderProc oldFolder =
        SetChooseFolderProc([&](QWidget*, const QString& title, const QString& folder) {
            folderAsked = title + "|" + folder;
            return folder + "/nueva";
        });
    EXPECT_EQ(ChooseFolder(nullptr, "Seleccionar carpeta", "/tmp"), "/tmp/nueva");
    EXPECT_EQ(folderAsked, "Seleccionar carpeta|/tmp");
    EXPECT_TRUE(SetChooseFolderProc(oldFolder)); // gives back the replacement
    SetChooseFolderProc({});                     // an empty one restores the desktop's dialog

    const TChooseFileProc oldOpen =
        SetChooseOpenFileProc([](QWidget*, const TFileChoice& choice) { return choice.Folder; });
    // The routine answers with the folder it was given, so the result shows that the choice
    // reached it.
    EXPECT_EQ(ChooseOpenFile(nullptr, TFileChoice{"Abrir", "/srv", "", "", ""}), "/srv");
    SetChooseOpenFileProc(oldOpen);
}

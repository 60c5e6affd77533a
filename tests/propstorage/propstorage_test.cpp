/*
 * Runs the XML property storage against a real file in a temporary directory. Each storage test
 * starts from a file that already holds an element of someone else, points the storage at the node
 * FormX, saves or writes values, and then looks at the bytes on disk, the values read back or the
 * number of rewrites. The foreign element shows that a write keeps the rest of the file. One test
 * checks the making of element names alone.
 */
#include "platform/propstorage/TXMLPropStorage.h"
#include "tests/support/rewritecounter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a check for expected text fails instead of
// crashing.
QByteArray ReadAll(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PropStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.filePath(QStringLiteral("opciones.xml"));
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("<CONFIG><OTRA Valor=\"1\"/></CONFIG>");
        // Closing puts the bytes on disk before the storage, which opens the file by name, gets to
        // it.
        existing.close();
        storage.FileName = file;
        storage.RootNodePath = QStringLiteral("FormX");
    }

    // Declared before the storage, so the directory and its file are removed after the storage is
    // gone.
    QTemporaryDir dir;
    QString file;
    TXMLPropStorage storage;
};

TEST_F(PropStorageTest, TheAfterSaveEventSeesTheElementWritten) {
    storage.AddStoredValue(QStringLiteral("Valor"), QStringLiteral("7"));
    QByteArray seenBySaving, seenBySave;
    storage.OnSavingProperties = [&](QObject*) { seenBySaving = ReadAll(file); };
    storage.OnSaveProperties = [&](QObject* sender) {
        EXPECT_EQ(sender, &storage);
        seenBySave = ReadAll(file);
    };
    storage.Save();
    // The two events stand on either side of the write: OnSavingProperties still finds the old
    // file, and OnSaveProperties finds the new element in it.
    EXPECT_FALSE(seenBySaving.contains("FormX"));
    EXPECT_TRUE(seenBySave.contains("<FormX Valor=\"7\"/>")) << seenBySave.constData();
    // Inactive, nothing is written and neither event runs.
    seenBySave.clear();
    storage.Active = false;
    storage.Save();
    EXPECT_TRUE(seenBySave.isEmpty());
}

TEST_F(PropStorageTest, WriteValuesRewritesTheFileOnceKeepingTheOtherElements) {
    RewriteCounter rewrites(file);
    storage.WriteString(QStringLiteral("Uno"), QStringLiteral("1"));
    EXPECT_EQ(rewrites.Count(), 1); // the counter sees a rewrite
    storage.WriteValues({{QStringLiteral("TVGrid.Width"), QStringLiteral("120")},
                         {QStringLiteral("PanelFiltroGrid.Height"), QStringLiteral("80")},
                         {QStringLiteral("Uno"), QStringLiteral("2")}});
    // Three values cost one rewrite. Count() gives the rewrites since it was last asked, which is
    // why this is 1 again and not 2.
    EXPECT_EQ(rewrites.Count(), 1);
    // The dot is part of the attribute's name and does not lead to a child element.
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("TVGrid.Width"), 0), 120);
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("PanelFiltroGrid.Height"), 0), 80);
    EXPECT_EQ(storage.ReadString(QStringLiteral("Uno"), QString()), QStringLiteral("2"));
    EXPECT_TRUE(ReadAll(file).contains("<OTRA Valor=\"1\"/>"));
    // An empty list and an inactive storage both leave the file alone; the single count below
    // covers the two calls.
    storage.WriteValues({});
    storage.Active = false;
    storage.WriteValues({{QStringLiteral("Uno"), QStringLiteral("3")}});
    EXPECT_EQ(rewrites.Count(), 0);
}

// Closing a window that changed nothing leaves the file alone; any change, and any value the
// element lacks, still writes it.
TEST_F(PropStorageTest, ASaveThatChangesNothingLeavesTheFileAlone) {
    storage.AddStoredValue(QStringLiteral("Valor"), QStringLiteral("7"));
    int saved = 0;
    storage.OnSaveProperties = [&](QObject*) { ++saved; };
    RewriteCounter rewrites(file);
    storage.Save();
    EXPECT_EQ(rewrites.Count(), 1);
    storage.Save();
    EXPECT_EQ(rewrites.Count(), 0);
    // The event ran for both saves, although the second one wrote nothing.
    EXPECT_EQ(saved, 2);
    storage.SetStoredValue(QStringLiteral("Valor"), QStringLiteral("8"));
    storage.Save();
    EXPECT_EQ(rewrites.Count(), 1);
    // An empty value the element lacks is still a change: the attribute has to appear as Otro="".
    // Once it is there, writing the same empty value again costs no rewrite.
    storage.AddStoredValue(QStringLiteral("Otro"), QString());
    storage.Save();
    EXPECT_EQ(rewrites.Count(), 1);
    EXPECT_TRUE(ReadAll(file).contains("<FormX Valor=\"8\" Otro=\"\"/>"))
        << ReadAll(file).constData();
    storage.WriteValues({{QStringLiteral("Otro"), QString()}});
    EXPECT_EQ(rewrites.Count(), 0);
}

// A character that a name may not hold becomes one underscore, so the six after the "a" in the
// fourth case give six. A digit or a dot is allowed but not in front, so it gets an underscore
// before it. Letters such as ñ stay.
TEST(XmlNodeNameTest, AnyPathBecomesAWellFormedElementName) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"FormX", "FormX"},     {"FormCabLinDet\"Mi tabla\"", "FormCabLinDet_Mi_tabla_"},
        {"A-b.c_d", "A-b.c_d"}, {"F<a>&'=;/", "F_a______"},
        {"1Form", "_1Form"},    {".x", "_.x"},
        {"Año", "Año"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlNodeName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST_F(PropStorageTest, APathNoElementAllowsIsStoredUnderItsValidNameAndReadBack) {
    // Quote, space, quote and "<" turn into underscores, the 1 stays and ">" turns into another,
    // which gives FormCabLinDet_MI_TABLA__1_. Reading turns the path the same way and so finds the
    // element again.
    storage.RootNodePath = QStringLiteral("FormCabLinDet\"MI TABLA\"<1>");
    storage.WriteString(QStringLiteral("PanelDet.Height"), QStringLiteral("55"));
    const QByteArray text = ReadAll(file);
    EXPECT_TRUE(text.contains("<FormCabLinDet_MI_TABLA__1_ PanelDet.Height=\"55\"/>"))
        << text.constData();
    EXPECT_TRUE(text.contains("<OTRA Valor=\"1\"/>"));
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("PanelDet.Height"), 0), 55);
    // A second storage parses the file afresh, which shows that it is still well formed and that
    // the other element can be read.
    TXMLPropStorage other;
    other.FileName = file;
    other.RootNodePath = QStringLiteral("OTRA");
    EXPECT_EQ(other.ReadInteger(QStringLiteral("Valor"), 0), 1);
}

} // namespace

/*
 * Checks how a list of installations is written as one text and read back. An entry has three
 * parts, key, database and name, joined by one separator, and the list joins its entries by
 * another; a part or an entry containing a separator or quote is quoted at its own level. A text
 * without a separator is a bare database, from which key and name may be derived. The last test
 * covers which keys are accepted.
 */
#include "shell/vexoption.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

struct Parts {
    QString clave, baseDeDatos, nombre;
};

Parts PartsOf(const TVexInstalacion* entry) {
    return {entry->Clave, entry->BaseDeDatos, entry->Nombre};
}

// The label names the failing case, since several calls share these three checks.
void ExpectParts(const TVexInstalacion* entry, const Parts& expected, const QString& label) {
    EXPECT_EQ(entry->Clave, expected.clave) << label.toStdString();
    EXPECT_EQ(entry->BaseDeDatos, expected.baseDeDatos) << label.toStdString();
    EXPECT_EQ(entry->Nombre, expected.nombre) << label.toStdString();
}

TEST(Instalaciones, TextsReadAsTheirParts) {
    // A bare path gives a key only if its last component, after a slash or backslash, starts with
    // "qdz": qdzemp1.fdb in a folder yields EMP1, upper-cased and without extension, as key and
    // name. The same file name without a folder yields none. A fourth part is dropped.
    const struct {
        QString text;
        Parts parts;
    } cases[] = {
        {"A|c:\\db\\a.fdb|Empresa A", {"A", "c:\\db\\a.fdb", "Empresa A"}},
        {"srv:c:\\datos\\qdzemp1.fdb", {"EMP1", "srv:c:\\datos\\qdzemp1.fdb", "EMP1"}},
        {"srv:/datos/QdzAbc", {"ABC", "srv:/datos/QdzAbc", "ABC"}},
        {"c:\\datos\\empresa.fdb", {"", "c:\\datos\\empresa.fdb", ""}},
        {"qdzemp1.fdb", {"", "qdzemp1.fdb", ""}},
        {"K||N", {"K", "", "N"}},
        {"K|db|N|sobra", {"K", "db", "N"}},
        {"K|\"a|b\"|N", {"K", "a|b", "N"}},
        {"", {"", "", ""}},
    };
    TVexInstalaciones list;
    // One entry is reused for all cases, so parts left from the previous text would show up as
    // errors.
    TVexInstalacion* entry = list.Add();
    for (const auto& c : cases) {
        entry->SetAsString(c.text);
        ExpectParts(entry, c.parts, c.text);
    }
}

TEST(Instalaciones, ListRoundTrips) {
    // The second text is quoted twice over: the outer quotes protect the entry, and the doubled
    // inner ones become quotes around the name, whose bar then does not split it.
    const QString texts[] = {
        "A|c:\\db\\a.fdb|Empresa A;B|srv:/data/b.fdb|Empresa B",
        "\"A|db|\"\"Casa | Hogar\"\"\"",
        "\"A|db|Uno; dos\";B|db2|Tres",
        "K|db",
    };
    for (const QString& text : texts) {
        TVexInstalaciones list;
        list.SetAsString(text);
        EXPECT_EQ(list.AsString(), text);
    }
    TVexInstalaciones list;
    list.SetAsString(texts[0]);
    ASSERT_EQ(list.Count(), 2);
    ExpectParts(list.Items(1), {"B", "srv:/data/b.fdb", "Empresa B"}, "second");
    list.SetAsString(texts[1]);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->Nombre, "Casa | Hogar");
    list.SetAsString(texts[2]);
    EXPECT_EQ(list.Items(0)->Nombre, "Uno; dos");
}

// Every entry reads back as the same three parts.
TEST(Instalaciones, EmptyPartsAndQuotesKeepTheirPlace) {
    const struct {
        Parts parts;
        QString text;
    } cases[] = {
        {{"K", "", "N"}, "K||N"},
        {{"K", "", ""}, "K||"},
        {{"", "srv:/x.fdb", "N"}, "|srv:/x.fdb|N"},
        {{"", "", "N"}, "||N"},
        {{"K", "\"La Casa\"", "\"Mi\" empresa"}, "K|\"\"\"La Casa\"\"\"|\"\"\"Mi\"\" empresa\""},
    };
    for (const auto& c : cases) {
        TVexInstalaciones list;
        TVexInstalacion* entry = list.Add();
        entry->Clave = c.parts.clave;
        entry->BaseDeDatos = c.parts.baseDeDatos;
        entry->Nombre = c.parts.nombre;
        // A second entry follows, so a misread quote or empty part in the first would shift or
        // swallow it.
        list.Add()->BaseDeDatos = "otra";
        // An empty part still gets its separators, as in "K||". A quote inside a part is doubled
        // and the part wrapped in quotes.
        EXPECT_EQ(entry->AsString(), c.text);
        TVexInstalaciones back;
        back.SetAsString(list.AsString());
        ASSERT_EQ(back.Count(), 2) << c.text.toStdString();
        ExpectParts(back.Items(0), c.parts, c.text);
        EXPECT_EQ(back.Items(1)->BaseDeDatos, "otra");
    }
}

TEST(Instalaciones, UnterminatedQuoteKeepsTheEntriesBefore) {
    TVexInstalaciones list;
    const QString message = ErrorOf([&] { list.SetAsString("A|a.fdb|Uno;\"B|b.fdb|Dos"); });
    EXPECT_TRUE(message.startsWith("GetTokenS(")) << message.toStdString();
    EXPECT_TRUE(message.contains(": token sin terminar(")) << message.toStdString();
    // The text is taken in entry by entry, so Uno was already stored when the open quote of the
    // second entry raised.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->Clave, "A");
}

TEST(Instalaciones, LookUpCopyAndSeparators) {
    TVexInstalaciones list;
    list.SetAsString("Emp|a.fdb|Uno;Otra|b.fdb|Dos");
    EXPECT_EQ(list.BuscarClave("Otra"), list.Items(1));
    // Keys are compared with regard to case, so neither "otra" nor "EMP" is found.
    EXPECT_EQ(list.BuscarClave("otra"), nullptr);
    EXPECT_EQ(list.BuscarClave("EMP"), nullptr);

    TVexInstalaciones copy(QLatin1Char('#'), QLatin1Char('"'));
    EXPECT_EQ(copy.Comilla(), QLatin1Char('\'')); // a separator is never the quote
    // This entry must be gone after Assign, which replaces the contents: two entries remain, not
    // three.
    copy.Add();
    copy.Assign(&list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.SeparadorEntradas(), "#"); // separators are not copied
    ExpectParts(copy.Items(1), PartsOf(list.Items(1)), "copy");
    EXPECT_NE(copy.Items(1), list.Items(1));
    EXPECT_EQ(copy.Items(0)->Separador(), "\"");
    EXPECT_EQ(copy.Items(0)->Comilla(), QLatin1Char('\''));
    // The same parts as in the source, written with the copy's own # and quote separators.
    EXPECT_EQ(copy.AsString(), "Emp\"a.fdb\"Uno#Otra\"b.fdb\"Dos");

    copy.SetItems(0, list.Items(1));
    EXPECT_EQ(copy.Items(0)->Clave, "Otra");

    // An entry without a list falls back on its own default separator.
    TVexInstalacion alone(nullptr);
    EXPECT_EQ(alone.Separador(), "|");
    alone.SetSeparador("\"");
    EXPECT_EQ(alone.Comilla(), QLatin1Char('\''));
    // With no separator the text cannot be split, so all of it is the database and qdzuno.fdb
    // supplies UNO.
    alone.SetSeparador(QString());
    alone.SetAsString("srv:/x/qdzuno.fdb");
    ExpectParts(&alone, {"UNO", "srv:/x/qdzuno.fdb", "UNO"}, "no separator");
    EXPECT_EQ(alone.AsString(), "srv:/x/qdzuno.fdb");
}

} // namespace

TEST(Instalaciones, KeyIsOnePlainFolderName) {
    // One dot inside a key is accepted, a leading or doubled one is not. Slashes of both kinds and
    // control characters are refused, and 64 characters is the longest length: 65 fails.
    const struct {
        QString clave;
        bool valida;
    } cases[] = {
        {"DEMO", true},     {"a.b", true},   {QString(64, u'K'), true},
        {"..", false},      {"../x", false}, {"../../fuera", false},
        {"a/b", false},     {"a\\b", false}, {"/abs", false},
        {".hidden", false}, {"a..b", false}, {QString(65, u'K'), false},
        {"", false},        {"A\tB", false}, {QStringLiteral("A") + QChar(0x7F), false},
    };
    for (const auto& c : cases) {
        const QString error = ErrorOf([&] { ComprobarClaveInstalacion(c.clave); });
        EXPECT_EQ(error, c.valida ? QStringLiteral("<no error>")
                                  : QString::fromUtf8("Clave de instalación no válida: ") + c.clave)
            << c.clave.toStdString();
    }
}

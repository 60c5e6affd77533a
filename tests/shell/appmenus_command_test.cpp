/*
 * Checks how TVexComando reads a command text into fields and writes the fields back as a long and
 * a short text. A table of cases drives CommandCorpus: each text is parsed against a small
 * catalogue, flattened into one line by Describe, composed in both forms and parsed again, so
 * reading and writing have to agree. Two further tests cover changes made through setters, which
 * must drop the composed text, and SetOtroPar, which replaces or adds a named pair.
 */
#include "base/exception.h"
#include "shell/vexappmenus.h"

#include <gtest/gtest.h>

namespace {

// The fields of a command in one line, so a case states them all at once.
QString Describe(const TVexComando& c) {
    QStringList otros;
    for (int i = 0; i < c.OtrosPares().Count(); ++i)
        otros << c.OtrosPares()[i];
    // The bar before %10 is written even when there are no pairs, so the line of a command without
    // pairs ends in "MT=0|".
    return QStringLiteral("Id=%1|App=%2|Form=%3|Comp=%4|Tipo=%5|Tabla=%6|SQL=%7|SL=%8|MT=%9|%10")
        .arg(c.Id())
        .arg(c.App(), c.Form(), c.Comp())
        .arg(c.FormTipo())
        .arg(c.NombreTabla(), c.SQL())
        .arg(int(c.SoloLectura()))
        .arg(int(c.MostrarTodo()))
        .arg(otros.join(QLatin1Char('|')));
}

QString Fields(int id, const QString& tipoTabla, const QString& rest = "SQL=|SL=0|MT=0|") {
    // Expected line for a command with empty App, Form and Comp. Fields(-1, "Tipo=0|Tabla=") gives
    // "Id=-1|App=|Form=|Comp=|Tipo=0|Tabla=|SQL=|SL=0|MT=0|".
    return QStringLiteral("Id=%1|App=|Form=|Comp=|").arg(id) + tipoTabla + "|" + rest;
}

// A catalogue with command 5, the base of the ID_COMANDO cases.
class Catalogue {
public:
    Catalogue() {
        // Gives values to fields that the case texts leave out, so a text starting with
        // ID_COMANDO=5 shows what is inherited from the catalogue and what it overrides.
        auto* base = new TVexComando(&menus);
        base->SetId(5);
        base->SetApp("KUZ");
        base->SetFormTipo(2);
        base->SetNombreTabla("KUZ_MEDIO_PAGO");
        base->SetSQL("select * from KUZ_MEDIO_PAGO");
        base->SetOtrosParesTexto("TIPO_FORM=REJILLA");
        menus.AddComando(base);
    }
    TVexAppMenus menus;
};

// When raises is set, fields holds the exact error message and the two composed texts are not
// looked at.
struct Case {
    const char* name;
    QString text;
    QString fields; // or the error
    QString longText;
    QString shortText;
    bool raises = false;
};

// Stops before SQL because some cases replace the inherited statement. It has to stay above
// kCorpus, whose initialisers use it: globals in one source file are initialised in the order they
// are defined.
const QString kBase5 = "Id=5|App=KUZ|Form=|Comp=|Tipo=2|Tabla=KUZ_MEDIO_PAGO|";

// A prefix counts only with the colon in second place, so "ab:c" is a plain pair. Items are
// applied after the prefix: "T:X;FORM_TIPO=1" starts as type 2 and ends as type 1 with table X. A
// type keeps its low byte, so 258 becomes 258 - 256 = 2. With ID_COMANDO=5 the composed text lists
// just what differs from command 5: APP=KUZ is dropped as equal, NOMBRE_TABLA=OTRA stays. SQL is
// written last, wherever it stood in the input.
const Case kCorpus[] = {
    {"TablePrefix", "T:KUZ_MEDIO_PAGO", Fields(-1, "Tipo=2|Tabla=KUZ_MEDIO_PAGO"),
     "FORM_TIPO=2;NOMBRE_TABLA=KUZ_MEDIO_PAGO", "T:;NOMBRE_TABLA=KUZ_MEDIO_PAGO"},
    {"BareWordIsAName", "KUZ_MEDIO_PAGO",
     Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=0|KUZ_MEDIO_PAGO"), "KUZ_MEDIO_PAGO",
     "KUZ_MEDIO_PAGO"},
    {"BadPrefix", "x:abc", "Indicador X: no soportado", "", "", true},
    {"ColonThirdIsNoPrefix", "ab:c", Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=0|ab:c"), "ab:c",
     "ab:c"},
    {"QueryPrefixLowerCase", "g:T1", Fields(-1, "Tipo=1|Tabla=T1"), "FORM_TIPO=1;NOMBRE_TABLA=T1",
     "G:;NOMBRE_TABLA=T1"},
    {"ItemWinsOverPrefix", "T:X;FORM_TIPO=1", Fields(-1, "Tipo=1|Tabla=X"),
     "FORM_TIPO=1;NOMBRE_TABLA=X", "G:;NOMBRE_TABLA=X"},
    {"CatalogueCopyWithOwnSQL", "ID_COMANDO=5;SQL=select 1",
     kBase5 + "SQL=select 1|SL=0|MT=0|TIPO_FORM=REJILLA", "ID_COMANDO=5;SQL=select 1",
     "ID_COMANDO=5;SQL=select 1"},
    {"IdComandoInOtherCaseIsKept", "Id_Comando=5",
     kBase5 + "SQL=select * from KUZ_MEDIO_PAGO|SL=0|MT=0|TIPO_FORM=REJILLA|Id_Comando=5",
     "ID_COMANDO=5;Id_Comando=5", "ID_COMANDO=5;Id_Comando=5"},
    {"UnknownIdIsIgnored", "ID_COMANDO=99;NOMBRE_TABLA=T", Fields(-1, "Tipo=0|Tabla=T"),
     "NOMBRE_TABLA=T", "NOMBRE_TABLA=T"},
    {"LaterTableWins", "NOMBRE_TABLA=A;NOMBRE_TABLA=B", Fields(-1, "Tipo=0|Tabla=B"),
     "NOMBRE_TABLA=B", "NOMBRE_TABLA=B"},
    {"FlagsAreCaseSensitive", "SOLO_LECTURA=s;MOSTRAR_TODO=S",
     Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=1|"), "MOSTRAR_TODO=S", "MOSTRAR_TODO=S"},
    {"BadFormTipoIgnored", "FORM_TIPO=abc", Fields(-1, "Tipo=0|Tabla="), "", ""},
    {"FormTipoLowByte", "FORM_TIPO=258", Fields(-1, "Tipo=2|Tabla="), "FORM_TIPO=2", "T:"},
    {"QuotedValueKeepsSemicolon", "FILTRO='a;b'",
     Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=0|FILTRO=a;b"), "FILTRO=\"a;b\"", "FILTRO=\"a;b\""},
    {"UnclosedQuote", "FILTRO='a;b", "StringToList: Cadena citada sin ' de cierre (FILTRO='a;b).",
     "", "", true},
    {"EqualToCatalogueEntry", "ID_COMANDO=5",
     kBase5 + "SQL=select * from KUZ_MEDIO_PAGO|SL=0|MT=0|TIPO_FORM=REJILLA", "ID_COMANDO=5",
     "ID_COMANDO=5"},
    {"OnlyWhatDiffersFromTheCatalogue",
     "ID_COMANDO=5;APP=KUZ;NOMBRE_TABLA=OTRA;SOLO_LECTURA=S;EXTRA",
     "Id=5|App=KUZ|Form=|Comp=|Tipo=2|Tabla=OTRA|SQL=select * from KUZ_MEDIO_PAGO|SL=1|MT=0|"
     "TIPO_FORM=REJILLA|EXTRA",
     "ID_COMANDO=5;NOMBRE_TABLA=OTRA;SOLO_LECTURA=S;EXTRA",
     "ID_COMANDO=5;NOMBRE_TABLA=OTRA;SOLO_LECTURA=S;EXTRA"},
    {"KeysAndPairsInOrder", "APP=KUZ;FORM=FormX;COMP=BtnY;INFORME=3;NIVEL=2",
     "Id=-1|App=KUZ|Form=FormX|Comp=BtnY|Tipo=0|Tabla=|SQL=|SL=0|MT=0|INFORME=3|NIVEL=2",
     "APP=KUZ;FORM=FormX;COMP=BtnY;INFORME=3;NIVEL=2",
     "APP=KUZ;FORM=FormX;COMP=BtnY;INFORME=3;NIVEL=2"},
    {"ValueWithEqualsAndSQLLast", "SQL=select 1 from t where a=1;G:=x",
     "Id=-1|App=|Form=|Comp=|Tipo=0|Tabla=|SQL=select 1 from t where a=1|SL=0|MT=0|G:=x",
     "\"G:\"=x;SQL=select 1 from t where a=1", "\"G:\"=x;SQL=select 1 from t where a=1"},
    // Values that would not read back unquoted are quoted, SQL included.
    {"QuotedSQLWithSemicolon", "SQL=\"execute block as begin end;\"",
     Fields(-1, "Tipo=0|Tabla=", "SQL=execute block as begin end;|SL=0|MT=0|"),
     "SQL=\"execute block as begin end;\"", "SQL=\"execute block as begin end;\""},
    {"QuotedBlanksAndQuotes", "NOTA=\" dos \";CITA='di \"hola\"';X=\"'q'\";APP=\"a;b\"",
     "Id=-1|App=a;b|Form=|Comp=|Tipo=0|Tabla=|SQL=|SL=0|MT=0|NOTA= dos |CITA=di \"hola\"|X='q'",
     "APP=\"a;b\";NOTA=\" dos \";CITA=di \"hola\";X=\"'q'\"",
     "APP=\"a;b\";NOTA=\" dos \";CITA=di \"hola\";X=\"'q'\""},
    // What would read as a kind prefix or lose the "=" of an empty value is written so that
    // it reads back the same.
    {"ColonSecondInAnEmptyName", "SQL=x;=:a", Fields(-1, "Tipo=0|Tabla=", "SQL=x|SL=0|MT=0|=:a"),
     ";=:a;SQL=x", ";=:a;SQL=x"},
    {"ColonSecondInAQuotedName", ";\":a \"", Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=0|:a "),
     ";\":a \"", ";\":a \""},
    {"PairWithAnEmptyValue", "\"X=\";Y=", Fields(-1, "Tipo=0|Tabla=", "SQL=|SL=0|MT=0|X=|Y"),
     "\"X=\";Y", "\"X=\";Y"},
    {"QuotedNameAlone", "\"a;b\";T:=\"\"\"x\"",
     "Id=-1|App=|Form=|Comp=|Tipo=0|Tabla=|SQL=|SL=0|MT=0|a;b|T:=\"x", "\"a;b\";\"T:\"=\"\"\"x\"",
     "\"a;b\";\"T:\"=\"\"\"x\""},
};

class CommandCorpus : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(CommandCorpus, ParsesComposesAndReadsBack) {
    const Case& c = GetParam();
    Catalogue cat;
    // The error has to come from the constructor itself; if it returns, ADD_FAILURE reports the
    // case. The early return is needed because such a case has no fields or composed texts to
    // compare.
    if (c.raises) {
        try {
            TVexComando command(&cat.menus, c.text);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.fields);
        }
        return;
    }
    TVexComando command(&cat.menus, c.text);
    EXPECT_EQ(Describe(command), c.fields);
    // The long text is asked for before the short one here;
    // SettersClearTheComposedTextOnlyOnChange asks in the opposite order.
    EXPECT_EQ(command.GetTextoLargo(), c.longText);
    EXPECT_EQ(command.GetTextoCorto(), c.shortText);
    // The fields must survive the round trip even where the text changes: "Id_Comando=5" is
    // composed as "ID_COMANDO=5;Id_Comando=5" and still reads back to the same line. The same
    // catalogue is passed again because ID_COMANDO=5 is looked up in it.
    EXPECT_EQ(Describe(TVexComando(&cat.menus, c.longText)), c.fields) << "long form";
    EXPECT_EQ(Describe(TVexComando(&cat.menus, c.shortText)), c.fields) << "short form";
}

// The case name becomes part of the test name, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, CommandCorpus, ::testing::ValuesIn(kCorpus),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, SettersClearTheComposedTextOnlyOnChange) {
    TVexComando c(nullptr, "NOMBRE_TABLA=T");
    EXPECT_EQ(c.GetTextoLargo(), "NOMBRE_TABLA=T");
    EXPECT_EQ(c.Texto(), "NOMBRE_TABLA=T");
    // Setting the value already held is no change, so the composed text stays in place.
    c.SetNombreTabla("T");
    EXPECT_EQ(c.Texto(), "NOMBRE_TABLA=T");
    // Each value differs from what a command read from "NOMBRE_TABLA=T" holds, so every entry is a
    // real change. A new setter that affects the composed text needs an entry here.
    const std::function<void(TVexComando&)> changes[] = {
        [](TVexComando& x) { x.SetApp("A"); },
        [](TVexComando& x) { x.SetForm("F"); },
        [](TVexComando& x) { x.SetComp("C"); },
        [](TVexComando& x) { x.SetFormTipo(1); },
        [](TVexComando& x) { x.SetNombreTabla("U"); },
        [](TVexComando& x) { x.SetSQL("s"); },
        [](TVexComando& x) { x.SetSoloLectura(true); },
        [](TVexComando& x) { x.SetMostrarTodo(true); },
        [](TVexComando& x) { x.AddOtroPar("K=V"); },
    };
    for (const auto& change : changes) {
        // A fresh command for each change, so that a text cleared by one setter cannot hide
        // another that fails to clear it.
        TVexComando x(nullptr, "NOMBRE_TABLA=T");
        // Composing beforehand gives the setter a text to clear, and keeps the old wording for the
        // comparison at the end.
        const QString before = x.GetTextoLargo();
        change(x);
        EXPECT_TRUE(x.Texto().isEmpty());
        EXPECT_NE(x.GetTextoLargo(), before);
    }
    // A short text composed first never answers for the long one.
    TVexComando t(nullptr, "T:X");
    // "T:X" sets type 2 and table X. The short form writes the type as the prefix "T:", the long
    // one as FORM_TIPO=2.
    EXPECT_EQ(t.GetTextoCorto(), "T:;NOMBRE_TABLA=X");
    EXPECT_EQ(t.GetTextoLargo(), "FORM_TIPO=2;NOMBRE_TABLA=X");

    TVexComando copy(nullptr);
    // At this point c still has its composed text, so the empty Texto() of the copy shows that
    // Assign takes the fields and leaves that text behind.
    copy.Assign(c);
    EXPECT_EQ(Describe(copy), Describe(c));
    EXPECT_TRUE(copy.Texto().isEmpty());
}

TEST(Command, SetOtroParReplacesThePairOfThatNameOrAddsOne) {
    // The name is matched in any case and written as given, so nivel=2 turns into NIVEL=1. A
    // replaced pair keeps its place, a new one goes to the end. With NIVEL twice just the first is
    // replaced, giving NIVEL=1|NIVEL=4.
    const struct {
        const char* text;
        const char* value;
        const char* pairs; // OtrosPares after the set, joined with "|"
        const char* nivel; // the window's reading of the composed text
    } cases[] = {
        {"NOMBRE_TABLA=T", "1", "NIVEL=1", "1"},
        {"NOMBRE_TABLA=T;NIVEL=2;X=3", "1", "NIVEL=1|X=3", "1"},
        {"nivel=2;NOMBRE_TABLA=T", "1", "NIVEL=1", "1"},
        {"NIVEL=2;NIVEL=4", "1", "NIVEL=1|NIVEL=4", "1"},
        {"X=3", "a;\"b\"", "X=3|NIVEL=a;\"b\"", "a;\"b\""},
    };
    for (const auto& c : cases) {
        TVexComando command(nullptr, QString::fromUtf8(c.text));
        const QString before = command.GetTextoLargo();
        command.SetOtroPar(QStringLiteral("NIVEL"), QString::fromUtf8(c.value));
        EXPECT_TRUE(command.Texto().isEmpty()) << c.text;
        EXPECT_EQ(command.OtrosPares().ToQStringList().join(u'|'), QString::fromUtf8(c.pairs))
            << c.text;
        // Parsing the composed text again proves that a value such as a;"b" is quoted well enough
        // to come back whole. Where NIVEL=4 remains as a second pair, the lookup by name answers
        // with the first, 1.
        TVexComando read(nullptr, command.GetTextoLargo());
        EXPECT_EQ(read.OtrosPares().Values(QStringLiteral("NIVEL")), QString::fromUtf8(c.nivel))
            << command.GetTextoLargo().toStdString();
        EXPECT_NE(command.GetTextoLargo(), before) << c.text;
    }
}

/*
 * Checks, without a database, the pieces of SQL text used to register windows: the condition that
 * chooses a window's type and the quoted code lists that say which rows to keep.
 */
#include "shell/unitprotocolizar.h"

#include <gtest/gtest.h>

namespace {

// The main window wins over any class. After that TFormConsulta comes before TFormCabLinDet: the
// third case descends from both and counts as a report. A window that matches nothing special is a
// FORMULARIO.
TEST(ProtocolizarBuilders, TheWindowTypeConditionTakesTheFirstMatch) {
    const struct {
        QStringList classes;
        bool main;
        const char* condition;
    } cases[] = {
        {{"TFormX", "TFormBase", "TForm"}, true, "ES_PRINCIPAL = 'S' "},
        {{"TFormFacturas", "TFormConsulta", "TFormBase"}, false, "ES_INFORME = 'S' "},
        {{"TFormPedidos", "TFormCabLinDet", "TFormConsulta"}, false, "ES_INFORME = 'S' "},
        {{"TFormPedidos", "TFormCabLinDet", "TFormBase"}, false, "ES_CABLINDET = 'S' "},
        {{"TDlgInput", "TDlgBase", "TFormBase"}, false, "CODIGO = 'DIALOGO' "},
        {{"TFormX", "TFormBase", "TForm"}, false, "CODIGO = 'FORMULARIO' "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CondicionTipoFormulario(c.classes, c.main), c.condition)
            << c.classes.join(',').toStdString();
}

TEST(ProtocolizarBuilders, CodesAreQuotedWithTheirApostrophesDoubled) {
    // An empty code still takes its place as '', and a lone apostrophe becomes four: two for
    // itself and two around it.
    EXPECT_EQ(ListaCodigosSQL({"A", "BTN'X", "", "'"}), "'A','BTN''X','',''''");
    EXPECT_EQ(CondicionCodigosFuera({"A", "B"}), "CODIGO not in ('A','B')");
}

TEST(ProtocolizarBuilders, ListsLongerThanFirebirdTakesAreSplit) {
    QStringList codes;
    // 3001 codes make two full lists of 1500 and a third with just 3000. The lists are joined with
    // "and", because a row may go only if its code is in none of them.
    for (int i = 0; i < 3001; ++i)
        codes << QString::number(i);
    const QString first = ListaCodigosSQL(codes.mid(0, 1500));
    EXPECT_EQ(CondicionCodigosFuera(codes.mid(0, 1500)), "CODIGO not in (" + first + ")");
    EXPECT_EQ(CondicionCodigosFuera(codes), "CODIGO not in (" + first + ") and CODIGO not in (" +
                                                ListaCodigosSQL(codes.mid(1500, 1500)) +
                                                ") and CODIGO not in ('3000')");
}

} // namespace

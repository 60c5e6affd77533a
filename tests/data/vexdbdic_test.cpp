/*
 * Exercises the dictionary TDicInterno with its TCampo entries, and the TRels collection of TRel
 * items, through their public calls. Helpers walk Qt's property metadata to fill, compare and
 * check objects, so a newly published property joins the comparisons by itself. A test typically
 * fills a dictionary, then renames, deletes, assigns, borrows or resets, and lets
 * ExpectSameDictionary compare contents and ExpectIndexConsistent compare the name index with the
 * entries. No dictionary is shared between tests. The one process-wide setting touched is the
 * trace configuration, which its test switches off again before checking the log.
 */
#include "data/vexdbdic.h"

#include "base/properties.h"
#include "base/trace.h"
#include "base/variants.h"
#include "tests/base/printers.h"

#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The QVariant stands for two expectations at once, the value and its exact type: qint16(0) and a
// plain 0 are different rows to ExpectResetValues.
struct PropValue {
    const char* name;
    QVariant value;
};

// Every published setting of an entry with its reset value, and so its type.
const std::vector<PropValue> campoResetValues = {
    {"NombreTabla", QString()},
    {"NombreCampo", QString()},
    {"Campo", QString()},
    {"Etiqueta", QString()},
    {"Descripcion", QString()},
    {"Anchura", 0},
    {"Posicion", -1},
    {"SoloLectura", false},
    {"SoloLecturaSinc", false},
    {"Visible", true},
    {"Salto", 0},
    {"Ayuda", QString()},
    {"OjearTabla", QString()},
    {"OjearDescCampo", QString()},
    {"OjearDescAnchura", 0},
    {"OjearSQL", QString()},
    {"OjearDatos", QString()},
    {"OjearExcluir", QString()},
    {"OjearCampo", QString()},
    {"OjearMultiSelDelim", QString()},
    {"Codigo", false},
    {"CorregirCIF", false},
    {"EsCif", false},
    {"Sino", false},
    {"ValDefecto", QString()},
    {"Numerador", false},
    {"Generador", false},
    {"Refrescar", false},
    {"TabGranTabla", false},
    {"TabTitulo", QString()},
    {"TabProtegerNoNulo", false},
    {"UsLectura", false},
    {"UsEscritura", false},
    {"FiltroPorDefecto", QString()},
    {"FiltroDelSistema", QString()},
    {"MinScale", 0},
    {"CampoEtiqueta", QString()},
    {"AgrupConsolidacion", QString()},
    {"RDBFieldLength", QVariant::fromValue(qint16(0))},
    {"RDBFieldPrecision", QVariant::fromValue(qint16(0))},
    {"RDBFieldScale", QVariant::fromValue(qint16(0))},
    {"RDBFieldType", QVariant::fromValue(qint16(0))},
    {"RDBFieldSubType", QVariant::fromValue(qint16(0))},
    {"NombreGrupo", QString()},
    {"PosX", -1},
    {"PosY", -1},
    {"ProtegerLectura", false},
    {"ProtegerEscritura", false},
    {"CondProteger", QString()},
    {"EsContrasena", false},
    {"Advertencia", QString()},
    {"Resaltado", false},
    {"WildCard", false},
    {"OrderByPos", QVariant::fromValue(qint16(0))},
    {"ValorDefecto", QVariant()},
};

// The published properties an object's own class and its bases below QObject declare.
std::vector<QMetaProperty> PublishedProps(const QObject& obj) {
    std::vector<QMetaProperty> props;
    const QMetaObject* meta = obj.metaObject();
    // Qt numbers inherited properties before a class's own, so starting at QObject's count leaves
    // out objectName and still includes the bases in between.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        props.push_back(meta->property(i));
    return props;
}

// Writes a value unlike the reset one into every writable published property, by name.
void FillEveryProp(QObject& obj, int seed) {
    for (const QMetaProperty& p : PublishedProps(obj)) {
        // A read-only property such as ValorDefecto stays as it was; callers that need it filled
        // use its setter.
        if (!p.isWritable())
            continue;
        const QString name = QString::fromLatin1(p.name());
        QVariant value;
        switch (p.typeId()) {
        case QMetaType::QString:
            // The name makes each string distinct, so two mixed-up properties show. Property Campo
            // with seed 1 becomes "Campo-1".
            value = QStringLiteral("%1-%2").arg(name).arg(seed);
            break;
        case QMetaType::Bool:
            // Negating the current value works whatever the default is: Visible goes from true to
            // false, Codigo from false to true. Filling the same object twice would flip them
            // back.
            value = !GetBoolProp(&obj, name);
            break;
        default:
            // Whatever is neither string nor bool has to accept an integer. Seed 1 gives 101,
            // which fits a qint16 and lies within the range Posicion accepts.
            value = seed + 100;
        }
        // A failed ASSERT leaves only this helper, with the remaining properties unfilled; the
        // calling test goes on.
        ASSERT_TRUE(SetPropValue(&obj, name, value)) << name.toStdString();
    }
}

// Both objects are read through the metadata of the expected one, so the actual one must be of the
// same class or derived from it.
void ExpectSameProps(const QObject& actual, const QObject& expected) {
    for (const QMetaProperty& p : PublishedProps(expected)) {
        // Equal objects may each own their sub-objects, so comparing addresses would report a
        // difference that is none. Such lists have to be compared by content elsewhere.
        if (p.metaType().flags() & QMetaType::PointerToQObject)
            continue;
        EXPECT_EQ(p.read(&actual), p.read(&expected)) << p.name();
    }
}

void ExpectResetValues(const TCampo& campo) {
    // Comparing the counts makes a newly published setting fail here until it gets its row in the
    // table.
    EXPECT_EQ(PublishedProps(campo).size(), campoResetValues.size());
    for (const PropValue& expected : campoResetValues) {
        const QVariant actual = GetPropValue(&campo, QString::fromLatin1(expected.name));
        // QVariant compares numbers across types, so an int 0 would pass for a qint16 0; the type
        // names are therefore compared too. An empty QVariant has no type name, and EXPECT_STREQ
        // takes two null pointers as equal.
        EXPECT_STREQ(actual.metaType().name(), expected.value.metaType().name()) << expected.name;
        EXPECT_EQ(actual, expected.value) << expected.name;
    }
}

// Every index line leads to an entry of the dictionary that bears that name, and every
// named entry is reachable under its name.
void ExpectIndexConsistent(const TDicInterno& dic) {
    const TStringList& index = dic.IndiceCampos();
    for (int i = 0; i < index.Count(); ++i) {
        const TCampo* campo = qobject_cast<const TCampo*>(index.Objects(i));
        // ASSERT rather than EXPECT, because the entry is dereferenced right below.
        ASSERT_NE(campo, nullptr) << index[i].toStdString();
        EXPECT_EQ(campo->Collection(), &dic);
        EXPECT_EQ(campo->Campo().toUpper(), index[i].toUpper());
    }
    for (int i = 0; i < dic.Count(); ++i) {
        const TCampo* campo = dic.GetCampo(i);
        if (!campo->Campo().isEmpty()) {
            // Only reachability is checked, not identity: where entries share a name, the index
            // leads to just one of them and the others would fail.
            EXPECT_NE(dic.FindCampo(campo->Campo()), nullptr) << campo->Campo().toStdString();
        }
    }
}

// Names the entry through SetCampo, which also brings the index up to date. The dictionary keeps
// the entry, so the pointer holds only until the entry is deleted or the dictionary emptied. An
// empty name gives an entry without an index line.
TCampo* AddNamed(TDicInterno& dic, const QString& name) {
    TCampo* campo = dic.Add();
    campo->SetCampo(name);
    return campo;
}

TEST(TCampoTest, EntryStartsAndResetsToTheResetValues) {
    TDicInterno dic;
    TCampo* campo = dic.Add();
    ExpectResetValues(*campo);

    FillEveryProp(*campo, 1);
    // FillEveryProp passes over this read-only property, so without this call the test could not
    // tell whether Reset clears it.
    campo->SetValorDefecto(42);
    campo->Reset();
    ExpectResetValues(*campo);
    // "Campo-1" is the name the fill gave the entry, so this shows that Reset takes the line out
    // of the index as well as blanking the name.
    EXPECT_EQ(dic.FindCampo(QStringLiteral("Campo-1")), nullptr);
}

TEST(TCampoTest, PropertiesAreReachedByNameWithoutRegardToCase) {
    TDicInterno dic;
    TCampo* campo = dic.Add();

    EXPECT_TRUE(SetPropValue(campo, QStringLiteral("SiNo"), true));
    EXPECT_TRUE(campo->Sino);
    EXPECT_TRUE(GetBoolProp(campo, QStringLiteral("SINO")));

    // Writes by name go through the setters.
    EXPECT_TRUE(SetPropValue(campo, QStringLiteral("campo"), QStringLiteral("IMPORTE")));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("importe")), campo);
    EXPECT_TRUE(SetPropValue(campo, QStringLiteral("POSICION"), -5));
    // A raw write would have stored -5; the 0 proves that the write by name went through
    // SetPosicion.
    EXPECT_EQ(campo->Posicion(), 0);

    // An int is passed to a qint16 property, so the value has to be converted on the way in.
    EXPECT_TRUE(SetPropValue(campo, QStringLiteral("rdbfieldtype"), 37));
    EXPECT_EQ(campo->RDBFieldType, 37);

    // ValorDefecto is published read-only.
    campo->SetValorDefecto(QStringLiteral("S"));
    EXPECT_EQ(GetPropValue(campo, QStringLiteral("valordefecto")), QStringLiteral("S"));
    EXPECT_FALSE(SetPropValue(campo, QStringLiteral("ValorDefecto"), 1));
    // An unknown name is reported by the return value, just like a read-only one, and raises
    // nothing.
    EXPECT_FALSE(SetPropValue(campo, QStringLiteral("NoSuchSetting"), 1));
}

TEST(TCampoTest, PosicionIsKeptWithinRange) {
    struct Case {
        int before;
        int set;
        int stored;
    };
    // In the last row -1 differs from the stored 42, so it is treated as a new value and raised to
    // 0. An entry once placed therefore cannot get back to -1 through the setter.
    const Case cases[] = {
        {-1, -1, -1}, // the same value changes nothing, so a fresh entry keeps -1
        {-1, -5, 0},  {-1, 1000000, 999999}, {-1, 999999, 999999},
        {-1, 0, 0},   {-1, 42, 42},          {42, -1, 0},
    };
    for (const Case& c : cases) {
        TDicInterno dic;
        TCampo* campo = dic.Add();
        // -1 stands for an entry fresh from Add, which needs no preparing call.
        if (c.before != -1)
            campo->SetPosicion(c.before);
        campo->SetPosicion(c.set);
        EXPECT_EQ(campo->Posicion(), c.stored) << c.before << " <- " << c.set;
    }
}

// Assign makes an equal entry, also where the setter would turn -1 into 0.
TEST(TCampoTest, AssignOverAnEntryCopiesNameAndNoPosition) {
    TDicInterno dic;
    TCampo* placed = AddNamed(dic, QStringLiteral("A"));
    placed->SetPosicion(5);
    TCampo* fresh = dic.Add();

    // The source has neither name nor position, so the target must lose both, and its index line
    // with the name.
    placed->Assign(fresh);
    EXPECT_EQ(placed->Posicion(), -1);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("A")), nullptr);
    EXPECT_EQ(dic.IndiceCampos().Count(), 0);
}

TEST(TDicInternoTest, FindCampoFollowsRenames) {
    TDicInterno dic;
    TCampo* codigo = AddNamed(dic, QStringLiteral("CODIGO"));
    TCampo* nombre = AddNamed(dic, QStringLiteral("NOMBRE"));

    EXPECT_EQ(dic.FindCampo(QStringLiteral("codigo")), codigo);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("Nombre")), nombre);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("OTRO")), nullptr);

    codigo->SetCampo(QStringLiteral("COD_ARTICULO"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("CODIGO")), nullptr);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("COD_ARTICULO")), codigo);

    // A change of case only renames the entry under the same case-insensitive key.
    nombre->SetCampo(QStringLiteral("nombre"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("NOMBRE")), nombre);

    nombre->SetCampo(QString());
    EXPECT_EQ(dic.FindCampo(QStringLiteral("NOMBRE")), nullptr);
    // The one line left is COD_ARTICULO; an entry with an empty name takes up none.
    EXPECT_EQ(dic.IndiceCampos().Count(), 1);
    ExpectIndexConsistent(dic);
}

// The hint is only a first guess: the entry found is always the one the index gives, also
// where an earlier entry bears the name exactly and a later one holds it in the index.
TEST(TDicInternoTest, FindCampoWithAHintFindsWhatTheIndexFinds) {
    // Three layouts: names all different, two names differing only in case, and an unnamed entry
    // ahead of a named one.
    TDicInterno apart;
    TCampo* codigo = AddNamed(apart, QStringLiteral("CODIGO"));
    TCampo* nombre = AddNamed(apart, QStringLiteral("NOMBRE"));
    TDicInterno shared;
    AddNamed(shared, QStringLiteral("X"));
    TCampo* lastX = AddNamed(shared, QStringLiteral("x"));
    TDicInterno unnamed;
    unnamed.Add();
    TCampo* a = AddNamed(unnamed, QStringLiteral("A"));

    struct Case {
        TDicInterno* dic;
        QString name;
        int hint;
        TCampo* found;
    };
    // Hints 2 and -1 lie outside the two entries and must do no harm. In the shared dictionary
    // entry 0 is named exactly "X", yet the index holds the later "x", so accepting the hint on
    // its name alone would return the wrong entry. The last row hints at an entry whose empty name
    // matches, and still nothing is found.
    const Case cases[] = {
        {&apart, QStringLiteral("CODIGO"), 0, codigo},
        {&apart, QStringLiteral("codigo"), 0, codigo},
        {&apart, QStringLiteral("NOMBRE"), 0, nombre},
        {&apart, QStringLiteral("NOMBRE"), 1, nombre},
        {&apart, QStringLiteral("NOMBRE"), 2, nombre},
        {&apart, QStringLiteral("NOMBRE"), -1, nombre},
        {&apart, QStringLiteral("OTRO"), 1, nullptr},
        {&shared, QStringLiteral("X"), 0, lastX},
        {&shared, QStringLiteral("x"), 1, lastX},
        {&unnamed, QStringLiteral("A"), 1, a},
        {&unnamed, QString(), 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dic->FindCampo(c.name, c.hint), c.found)
            << qPrintable(c.name) << " at " << c.hint;
}

TEST(TDicInternoTest, SharedNameStaysFindableWhileAnEntryBearsIt) {
    TDicInterno dic;
    TCampo* first = AddNamed(dic, QStringLiteral("X"));
    TCampo* second = AddNamed(dic, QStringLiteral("X"));
    AddNamed(dic, QStringLiteral("Y"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("X")), second); // the one named last

    // An entry that does not hold the line leaves it alone.
    first->SetCampo(QStringLiteral("V"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("X")), second);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("V")), first);
    // Taking the name again makes this entry the one named last, so it takes the line over
    // although it stands before the other.
    first->SetCampo(QStringLiteral("X"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("X")), first);

    // The holder leaves the name: the line goes over to the entry that still bears it.
    first->SetCampo(QStringLiteral("U"));
    EXPECT_EQ(dic.FindCampo(QStringLiteral("X")), second);
    ExpectIndexConsistent(dic);

    // Deleting the object directly must take it out of both the collection and the index. The
    // first entry is called U by now, so nobody is left to inherit the line of X.
    delete second;
    EXPECT_EQ(dic.FindCampo(QStringLiteral("X")), nullptr);
    EXPECT_EQ(dic.Count(), 2);
    ExpectIndexConsistent(dic);
}

TEST(TDicInternoTest, DeletedEntriesLeaveTheIndex) {
    TDicInterno dic;
    AddNamed(dic, QStringLiteral("A"));
    TCampo* b = AddNamed(dic, QStringLiteral("B"));
    AddNamed(dic, QStringLiteral("C"));

    dic.Delete(0);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("A")), nullptr);
    // B moves up from 1 to 0. Its index line refers to the entry itself and not to a position, so
    // it stays right after the shift.
    EXPECT_EQ(dic.GetCampo(0), b);
    EXPECT_EQ(b->Index(), 0);
    ExpectIndexConsistent(dic);

    dic.Clear();
    EXPECT_EQ(dic.Count(), 0);
    EXPECT_EQ(dic.IndiceCampos().Count(), 0);
    EXPECT_EQ(dic.FindCampo(QStringLiteral("B")), nullptr);
}

TEST(TDicInternoTest, GettersOutOfBoundsRaiseTheirMessages) {
    TDicInterno dic;
    dic.Add();
    dic.Add();
    dic.SelectedTables().Add(new TVexorTableDesc);

    struct Case {
        std::function<void()> call;
        QString message;
    };
    // The indexes sit just past the filled part: two entries make 2 the first bad one, one table
    // makes 1, and the empty field list fails already at 0. Negative ones must be caught too.
    const Case cases[] = {
        {[&] { dic.GetCampo(2); }, QStringLiteral("TDicInterno.GetCampo index out of bounds (2)")},
        {[&] { dic.GetCampo(-1); },
         QStringLiteral("TDicInterno.GetCampo index out of bounds (-1)")},
        {[&] { dic.GetSelectedField(0); },
         QStringLiteral("TDicInterno.GetSelectedField index out of bounds (0)")},
        {[&] { dic.GetSelectedTable(1); },
         QStringLiteral("TDicInterno.GetSelectedTable index out of bounds (1)")},
        {[&] { dic.GetProcParam(-3); },
         QStringLiteral("TDicInterno.GetProcParam index out of bounds (-3)")},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only if the call returned; the failure is recorded and the loop goes on to
            // the other getters.
            ADD_FAILURE() << "no exception: " << c.message.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The last valid index of each filled list still works, so the bounds are not one too tight.
    EXPECT_NE(dic.GetCampo(1), nullptr);
    EXPECT_NE(dic.GetSelectedTable(0), nullptr);
}

TEST(TDicInternoTest, CheckAdvertenciasLooksAtEveryEntry) {
    TDicInterno dic;
    dic.CheckAdvertencias();
    EXPECT_FALSE(dic.TieneAdvertencias());

    dic.Add();
    // The warning sits on the second entry, where a check that stopped at the first would miss it.
    TCampo* warned = dic.Add();
    warned->Advertencia = QStringLiteral("Columna obsoleta");
    dic.CheckAdvertencias();
    EXPECT_TRUE(dic.TieneAdvertencias());

    warned->Advertencia.clear();
    // A repeated check must also take the flag back, not just raise it.
    dic.CheckAdvertencias();
    EXPECT_FALSE(dic.TieneAdvertencias());
}

// A dictionary with something in every part.
void FillDictionary(TDicInterno& dic, int seed) {
    FillEveryProp(dic, seed);
    // This entry never gets a position and keeps -1, the value a copy made through SetPosicion
    // would turn into 0. Tests rely on it being entry 0, named CODIGO, of exactly two.
    TCampo* unplaced = AddNamed(dic, QStringLiteral("CODIGO"));
    unplaced->Advertencia = QStringLiteral("aviso");
    unplaced->SetValorDefecto(QStringLiteral("0001"));
    TCampo* full = dic.Add();
    FillEveryProp(*full, seed);
    // Replaces the number the fill has just written, so that the position is the same for every
    // seed.
    full->SetPosicion(5);
    // Has to come after the entries have their warnings, as it derives the flag from them.
    dic.CheckAdvertencias();

    auto* field = new TVexorFieldDesc{QStringLiteral("NOMBRE1"), QStringLiteral("CLIENTES"),
                                      QStringLiteral("C"),       QStringLiteral("NOMBRE"),
                                      QStringLiteral("NOMBRE1"), true};
    dic.SelectedFields().Add(field);
    // A null among the fields checks that copying keeps the gap in its place instead of dropping
    // or dereferencing it.
    dic.SelectedFields().Add(nullptr);
    dic.SelectedTables().Add(
        new TVexorTableDesc{QStringLiteral("TMP_1"), QStringLiteral("CLIENTES"), QString()});
    auto* param = new TVexorFieldDesc;
    param->OutputName = QStringLiteral("EMP");
    dic.ProcParams().Add(param);
    dic.CreateMenusAdicionales()->SetText(QStringLiteral("Menu\\Uno=select 1 from rdb$database"));
}

// Compares properties, entries, the three descriptor lists and the menu lines, and requires the
// descriptors and the menu list to be separate objects. Both sides need a menu list, as
// FillDictionary creates. Reading the entries ends any borrowing of the first argument.
void ExpectSameDictionary(const TDicInterno& copy, const TDicInterno& source) {
    ExpectSameProps(copy, source);
    EXPECT_EQ(copy.TieneAdvertencias(), source.TieneAdvertencias());
    // Counts are asserted before each loop, since the loops index both sides by the source's
    // count.
    ASSERT_EQ(copy.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        ExpectSameProps(*copy.GetCampo(i), *source.GetCampo(i));
        EXPECT_EQ(copy.GetCampo(i)->ValorDefecto(), source.GetCampo(i)->ValorDefecto());
    }
    ASSERT_EQ(copy.SelectedFieldCount(), source.SelectedFieldCount());
    for (int i = 0; i < source.SelectedFieldCount(); ++i) {
        const TVexorFieldDesc* a = copy.GetSelectedField(i);
        const TVexorFieldDesc* b = source.GetSelectedField(i);
        // Once both are known to be null or not null together, testing one of them below is
        // enough.
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!b)
            continue;
        // Equal contents at different addresses show a deep copy; a shared descriptor would carry
        // a change from one dictionary to the other.
        EXPECT_NE(a, b);
        EXPECT_EQ(std::tie(a->OutputName, a->TableName, a->CorrelationName, a->ColumnName,
                           a->ColumnAlias, a->Star),
                  std::tie(b->OutputName, b->TableName, b->CorrelationName, b->ColumnName,
                           b->ColumnAlias, b->Star));
    }
    ASSERT_EQ(copy.SelectedTableCount(), source.SelectedTableCount());
    for (int i = 0; i < source.SelectedTableCount(); ++i) {
        const TVexorTableDesc* a = copy.GetSelectedTable(i);
        const TVexorTableDesc* b = source.GetSelectedTable(i);
        EXPECT_NE(a, b);
        EXPECT_EQ(std::tie(a->ResolvedName, a->TableName, a->CorrelationName),
                  std::tie(b->ResolvedName, b->TableName, b->CorrelationName));
    }
    ASSERT_EQ(copy.ProcParamCount(), source.ProcParamCount());
    for (int i = 0; i < source.ProcParamCount(); ++i)
        EXPECT_EQ(copy.GetProcParam(i)->OutputName, source.GetProcParam(i)->OutputName);
    ASSERT_NE(copy.MenusAdicionales(), nullptr);
    EXPECT_NE(copy.MenusAdicionales(), source.MenusAdicionales());
    EXPECT_TRUE(copy.MenusAdicionales()->Equals(*source.MenusAdicionales()));
}

TEST(TDicInternoTest, AssignCopiesEverything) {
    TDicInterno source;
    FillDictionary(source, 1);
    TDicInterno copy;
    // The target starts out with other values and a third entry, so anything Assign failed to
    // overwrite or remove would show.
    FillDictionary(copy, 2);
    AddNamed(copy, QStringLiteral("SOLO_EN_DESTINO"));

    copy.Assign(&source);
    ExpectSameDictionary(copy, source);
    EXPECT_EQ(copy.GetCampo(0)->Posicion(), -1);
    EXPECT_EQ(copy.GetCampo(1)->Posicion(), 5);
    // The index is the copy's own.
    EXPECT_EQ(copy.FindCampo(QStringLiteral("CODIGO")), copy.GetCampo(0));
    EXPECT_EQ(copy.FindCampo(QStringLiteral("SOLO_EN_DESTINO")), nullptr);
    ExpectIndexConsistent(copy);

    // Assigning to itself keeps everything.
    copy.Assign(&copy);
    ExpectSameDictionary(copy, source);

    // A source without menu lines empties the copy's list, which stays.
    TStringList* menus = copy.MenusAdicionales();
    TDicInterno bare;
    copy.Assign(&bare);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.MenusAdicionales(), menus);
    EXPECT_EQ(menus->Count(), 0);
    EXPECT_EQ(copy.Titulo, QString());
}

// A copy finds by name what a dictionary filled entry by entry finds: of several entries of
// one name the last, its own entries, whatever order the source's names were given in.
TEST(TDicInternoTest, ACopyFindsTheLastEntryOfEachNameAsItsOwn) {
    const struct {
        const char* what;
        std::function<void(TDicInterno&)> fill;
    } cases[] = {
        {"names of their own",
         [](TDicInterno& d) {
             // Mixed case and a letter outside ASCII test the ordering and matching of names. The
             // literals are UTF-8, hence fromUtf8 when they are added.
             for (const char* name : {"NOMBRE", "CODIGO", "ÑANDU", "alta"})
                 AddNamed(d, QString::fromUtf8(name));
         }},
        {"a name twice and an entry without one",
         [](TDicInterno& d) {
             for (const char* name : {"CODIGO", "NOMBRE", "codigo", ""})
                 AddNamed(d, QString::fromUtf8(name));
         }},
        {"the first of two entries named last",
         [](TDicInterno& d) {
             TCampo* first = AddNamed(d, QStringLiteral("CODIGO"));
             AddNamed(d, QStringLiteral("CODIGO"));
             // Renaming away and back makes the first entry the holder in the source. The copy
             // must still give the second, as if its entries had been named in order.
             first->SetCampo(QStringLiteral("OTRO"));
             first->SetCampo(QStringLiteral("CODIGO"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDicInterno source;
        c.fill(source);
        TDicInterno copy;
        copy.Assign(&source);
        ExpectIndexConsistent(copy);
        for (int i = 0; i < copy.Count(); ++i) {
            const QString name = copy.GetCampo(i)->Campo();
            if (name.isEmpty())
                continue;
            // Works out the expected entry without the index. For CODIGO, NOMBRE, codigo and an
            // unnamed entry, i = 0 finds a match at k = 2, so entry 2 is expected for both
            // spellings.
            int last = i;
            for (int k = i + 1; k < copy.Count(); ++k)
                if (copy.GetCampo(k)->Campo().compare(name, Qt::CaseInsensitive) == 0)
                    last = k;
            EXPECT_EQ(copy.FindCampo(name.toLower()), copy.GetCampo(last)) << name.toStdString();
        }
    }
}

// A borrowing dictionary reads the lender's entries without copying them; whatever reaches
// for its own entries copies them first, so a change made through them never reaches the
// lender, which may meanwhile be dropped by whoever kept it.
TEST(TDicInternoTest, ABorrowedDictionaryCopiesItsEntriesWhenFirstReachedFor) {
    // Each action must end the borrowing by itself, as the checks after it are the same for all.
    const struct {
        const char* what;
        std::function<void(TDicInterno&)> reach;
    } cases[] = {
        {"Count", [](TDicInterno& d) { EXPECT_EQ(d.Count(), 2); }},
        {"Items", [](TDicInterno& d) { EXPECT_NE(d.Items(1), nullptr); }},
        {"GetCampo", [](TDicInterno& d) { EXPECT_NE(d.GetCampo(0), nullptr); }},
        {"FindCampo",
         [](TDicInterno& d) { EXPECT_NE(d.FindCampo(QStringLiteral("codigo")), nullptr); }},
        {"FindCampo with a hint",
         [](TDicInterno& d) { EXPECT_NE(d.FindCampo(QStringLiteral("CODIGO"), -1), nullptr); }},
        {"IndiceCampos", [](TDicInterno& d) { EXPECT_EQ(d.IndiceCampos().Count(), 2); }},
        {"a copy of it",
         [](TDicInterno& d) {
             TDicInterno other;
             other.Assign(&d);
             EXPECT_TRUE(d.Borrowing()); // a copy takes the lender's entries
             EXPECT_EQ(other.Count(), 2);
             // Being copied from leaves the borrowing in place, so this call ends it as the common
             // checks expect.
             d.Count();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto lender = std::make_shared<TDicInterno>();
        FillDictionary(*lender, 1);
        TDicInterno expected;
        // An independent copy taken beforehand, to compare with after the lender has been released
        // and an entry changed.
        expected.Assign(lender.get());
        const TCampo* lent = lender->GetCampo(0);

        TDicInterno dic;
        AddNamed(dic, QStringLiteral("ANTES"));
        // The revision must change on Borrow and again when the entries are copied. The copy
        // leaves the names alone, but they then belong to other objects.
        const quint64 revision = dic.NamesRevision();
        dic.Borrow(lender);
        EXPECT_TRUE(dic.Borrowing());
        EXPECT_NE(dic.NamesRevision(), revision);
        // EntryCount, Entry and FindEntry read the lender's entries in place, unlike Count,
        // GetCampo and FindCampo, which copy them first.
        ASSERT_EQ(dic.EntryCount(), 2);
        EXPECT_EQ(dic.Entry(0), lent);
        EXPECT_EQ(dic.FindEntry(QStringLiteral("CODIGO"), 0), lent);
        // Borrowing replaces the dictionary's own entries, so the earlier one is gone.
        EXPECT_EQ(dic.FindEntry(QStringLiteral("ANTES"), 0), nullptr);
        EXPECT_TRUE(dic.Borrowing()); // reading changed nothing
        const quint64 borrowed = dic.NamesRevision();
        // One reference is the test's and one the borrower's. It falls back to 1 below, as soon as
        // the entries are copied.
        EXPECT_EQ(lender.use_count(), 2);

        c.reach(dic);
        EXPECT_FALSE(dic.Borrowing());
        EXPECT_EQ(lender.use_count(), 1);
        EXPECT_NE(dic.NamesRevision(), borrowed);
        ExpectSameDictionary(dic, expected);
        ExpectIndexConsistent(dic);
        EXPECT_EQ(dic.Entry(0), dic.GetCampo(0));
        EXPECT_EQ(dic.FindCampo(QStringLiteral("CODIGO")), dic.GetCampo(0));
        dic.GetCampo(0)->Etiqueta = QStringLiteral("propia");
        EXPECT_EQ(lent->Etiqueta, expected.GetCampo(0)->Etiqueta);
    }
}

// Emptying or refilling a borrowing dictionary drops what it borrowed without copying it;
// adding an entry copies the borrowed ones first. What is borrowed outlives its keeper.
TEST(TDicInternoTest, ABorrowedDictionaryEmptiedOrAddedTo) {
    auto lender = std::make_shared<TDicInterno>();
    FillDictionary(*lender, 1);
    {
        TDicInterno alone;
        auto kept = std::make_shared<TDicInterno>();
        kept->Assign(lender.get());
        // Watches the lender without adding a reference that would keep it alive.
        const std::weak_ptr<const TDicInterno> watch = kept;
        // Moving hands over the only reference, so from here on the lender lives through the
        // borrower alone.
        alone.Borrow(std::move(kept));
        EXPECT_FALSE(watch.expired());
        ExpectSameDictionary(alone, *lender);
        // The comparison read the entries, which copied them and let go of the last reference.
        EXPECT_TRUE(watch.expired());
    }
    TDicInterno dic;
    dic.Borrow(lender);
    dic.Reset();
    EXPECT_FALSE(dic.Borrowing());
    EXPECT_EQ(dic.Count(), 0);
    EXPECT_EQ(dic.Titulo, QString());
    // Reset gives up the loan but must not empty the lender.
    EXPECT_EQ(lender->Count(), 2);

    dic.Borrow(lender);
    AddNamed(dic, QStringLiteral("NUEVO"));
    // Two borrowed entries, copied first, plus the new one.
    EXPECT_EQ(dic.Count(), 3);
    EXPECT_EQ(lender->Count(), 2);
    EXPECT_EQ(lender->FindCampo(QStringLiteral("NUEVO")), nullptr);
    ExpectIndexConsistent(dic);

    TDicInterno other;
    FillDictionary(other, 2);
    dic.Borrow(lender);
    // Assign meets a dictionary that is still borrowing and has to give up the lender as well as
    // take the new contents.
    dic.Assign(&other);
    EXPECT_FALSE(dic.Borrowing());
    ExpectSameDictionary(dic, other);
    EXPECT_EQ(lender.use_count(), 1); // nothing borrowed is held any more
}

TEST(TDicInternoTest, AssignFromAnotherCollectionCopiesOnlyTheCount) {
    TRels rels;
    // Both sides use the same name, so an entry that kept its old name or took the relation's
    // would be found below.
    rels.Add()->Campo = QStringLiteral("COD_CLIENTE");
    TDicInterno dic;
    dic.Titulo = QStringLiteral("Clientes");
    AddNamed(dic, QStringLiteral("COD_CLIENTE"));

    dic.Assign(&rels);
    ASSERT_EQ(dic.Count(), 1);
    EXPECT_EQ(dic.GetCampo(0)->Campo(), QString());
    EXPECT_EQ(dic.FindCampo(QStringLiteral("COD_CLIENTE")), nullptr);
    // A foreign collection brings no dictionary settings, so those already there stay.
    EXPECT_EQ(dic.Titulo, QStringLiteral("Clientes"));
}

TEST(TDicInternoTest, ResetEmptiesAllButKeepsTheMenuList) {
    TDicInterno dic;
    FillDictionary(dic, 1);
    TStringList* menus = dic.MenusAdicionales();

    dic.Reset();
    TDicInterno fresh;
    // The comparison object gets a menu list as well, because the dictionary under test keeps its
    // own through Reset.
    fresh.CreateMenusAdicionales();
    ExpectSameProps(dic, fresh);
    EXPECT_EQ(dic.Count(), 0);
    EXPECT_EQ(dic.IndiceCampos().Count(), 0);
    EXPECT_FALSE(dic.TieneAdvertencias());
    // Counts cannot be negative, so the sum is 0 only if all three lists are empty.
    EXPECT_EQ(dic.SelectedFieldCount() + dic.SelectedTableCount() + dic.ProcParamCount(), 0);
    EXPECT_EQ(dic.MenusAdicionales(), menus);
    EXPECT_EQ(menus->Count(), 0);
    // A new dictionary has no menu list until CreateMenusAdicionales is called.
    EXPECT_EQ(TDicInterno().MenusAdicionales(), nullptr);
}

TEST(TRelsTest, ItemsAreReadCopiedAndAssigned) {
    TRels rels;
    TRel* rel = rels.Add();
    FillEveryProp(*rel, 1);
    TRel* other = rels.Add();
    EXPECT_EQ(rels.GetItem(0), rel);
    EXPECT_EQ(other->Index(), 1);

    // Copies the contents into the item already at 1 instead of putting the given object there, as
    // the next check on the pointer shows.
    rels.SetItem(1, rel);
    EXPECT_EQ(rels.GetItem(1), other);
    ExpectSameProps(*other, *rel);
    // Every update begun on the way must have been ended again.
    EXPECT_EQ(rels.UpdateCount(), 0);

    TRels copy;
    // One item beforehand shows that Assign replaces the contents: two items must result, not
    // three.
    copy.Add();
    copy.Assign(&rels);
    ASSERT_EQ(copy.Count(), 2);
    ExpectSameProps(*copy.GetItem(0), *rel);

    try {
        rels.GetItem(2);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index (2) out of bounds"));
    }
}

TEST(TRelsTest, RelationOfAnotherKindIsIgnored) {
    TDicInterno dic;
    TCampo* campo = AddNamed(dic, QStringLiteral("COD"));
    TRels rels;
    TRel* rel = rels.Add();
    // Tried in both directions: although both classes have a Campo, neither takes it from the
    // other, and no exception is raised.
    rel->Assign(campo);
    EXPECT_EQ(rel->Campo, QString());
    campo->Assign(rel);
    EXPECT_EQ(campo->Campo(), QStringLiteral("COD"));
}

TEST(DictionaryTest, AssignFromNothingIsTracedAndChangesNothing) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    ConfigureTrace(tlAll, log, QStringLiteral(".old%"), 0, false, false);

    TDicInterno dic;
    TCampo* campo = AddNamed(dic, QStringLiteral("COD"));
    TRels rels;
    TRel* rel = rels.Add();
    rel->Campo = QStringLiteral("COD");
    campo->Assign(nullptr);
    dic.Assign(nullptr);
    rel->Assign(nullptr);
    rels.Assign(nullptr);
    // Tracing holds for the whole process, so it is switched off before the log is read and before
    // any check can leave the test.
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);

    EXPECT_EQ(dic.FindCampo(QStringLiteral("COD")), campo);
    EXPECT_EQ(rels.Count(), 1);
    EXPECT_EQ(rel->Campo, QStringLiteral("COD"));
    QFile file(log);
    // Opened without QIODevice::Text, which would turn the line ends into a bare \n and hide the
    // \r\n looked for below.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* line :
         {"TCampo.Assign(nil)", "TDicInterno.Assign(nil)", "TRel.Assign(nil)", "TRels.Assign(nil)"})
        EXPECT_TRUE(text.contains(QByteArray("65001): ") + line + "\r\n")) << line;
}

TEST(DictionaryTest, ClassesAreFoundByName) {
    // For a pointer type QMetaType gives the meta-object of the class pointed to. A name that is
    // not registered gives an invalid type, and the comparison fails.
    EXPECT_EQ(QMetaType::fromName("TDicInterno*").metaObject(), &TDicInterno::staticMetaObject);
    EXPECT_EQ(QMetaType::fromName("TRels*").metaObject(), &TRels::staticMetaObject);
}

} // namespace

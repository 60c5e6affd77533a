/*
 * Checks how a tree of option objects is written to XML files and read back through its declared
 * properties. Saving merges into an existing file: known values are changed in place, defaults are
 * removed and unknown content stays. Loading sets only what the file holds. A tree remembers the
 * files it was loaded from, one per extension, and Liberar saves to them before freeing it, which
 * is why the tests hold their trees in a pointer that only deletes. The remaining tests cover
 * copying, error texts and the masking of secrets in the trace.
 */
#include "base/trace.h"
#include "tests/base/printers.h"
#include "tests/shell/testoptions.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Kept apart because a saved file starts with it, even if the file it replaces had none.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Frees a tree without saving it.
struct NoSave {
    void operator()(TVexOption* option) const { delete option; }
};
template <class T> using Tree = std::unique_ptr<T, NoSave>;

template <class T>
Tree<T> Raiz(const QString& name = QStringLiteral("CONFIG"),
             const QString& extension = QStringLiteral(".vkx")) {
    return Tree<T>(static_cast<T*>(TVexOption::CreateRaiz(
        &T::staticMetaObject, name, QStringLiteral("App"), nullptr, extension)));
}

// Gives each test a temporary folder of its own, which is removed together with the fixture.
class OptionFiles : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }

    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        // The marker tells a file that is missing from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Hidden files are listed too, so that a temporary file left by a save would be noticed.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

TEST_F(OptionFiles, NewFileWithDefaultsHoldsOneEmptyElementPerSection) {
    auto root = Raiz<TRaiz>();
    // Values at their defaults are not written, but each section still leaves its empty element.
    root->SaveToFile(Path("o.xml"));
    EXPECT_EQ(Read("o.xml"), kDeclaration + "<CONFIG>\n"
                                            "  <SECCION/>\n"
                                            "  <OTRA/>\n"
                                            "  <PRIVADA/>\n"
                                            "</CONFIG>\n");
}

TEST_F(OptionFiles, ExistingFileKeepsWhatTheTreeDoesNotKnow) {
    // The file mixes attributes and a child element for values, and adds an unknown attribute, a
    // comment and an unknown section, all of which have to survive the save.
    const QString file = Write("o.xml", kDeclaration + "<CONFIG>\n"
                                                       "  <SECCION Texto=\"abc\" Activo=\"Si\" "
                                                       "Numero=\"12\" Desconocido=\"x\"/>\n"
                                                       "  <OTRA>\n"
                                                       "    <Nivel>trace</Nivel>\n"
                                                       "    <!-- nota -->\n"
                                                       "  </OTRA>\n"
                                                       "  <FormPrincipal Top=\"10\"/>\n"
                                                       "</CONFIG>\n");
    auto root = Raiz<TRaiz>();
    root->LoadFromFile(file);
    EXPECT_EQ(root->SECCION->Texto, "abc");
    EXPECT_TRUE(root->SECCION->Activo);
    EXPECT_EQ(root->SECCION->Numero, 12);
    EXPECT_EQ(root->OTRA->Nivel, "trace");

    root->OTRA->Nivel = "debug";  // rewritten inside its own element
    root->SECCION->Numero = 13;   // in place
    root->SECCION->Importe = 2.5; // a new attribute goes last
    root->SaveToFile(file);
    // Nivel stays an element because the file had it as one, while the new Importe becomes an
    // attribute and is written with a decimal comma. PRIVADA was missing and is added at the end.
    EXPECT_EQ(Read("o.xml"), kDeclaration + "<CONFIG>\n"
                                            "  <SECCION Texto=\"abc\" Activo=\"Si\" Numero=\"13\" "
                                            "Desconocido=\"x\" Importe=\"2,5\"/>\n"
                                            "  <OTRA>\n"
                                            "    <Nivel>debug</Nivel>\n"
                                            "    <!-- nota -->\n"
                                            "  </OTRA>\n"
                                            "  <FormPrincipal Top=\"10\"/>\n"
                                            "  <PRIVADA/>\n"
                                            "</CONFIG>\n");

    // Back at their defaults, attribute and element alike go.
    root->SECCION->Texto.clear();
    // False is the default, so Activo="Si" is taken out rather than turned into "No"; Numero keeps
    // 13 because that differs from its default.
    root->SECCION->Activo = false;
    root->OTRA->Nivel = "info";
    root->SaveToFile(file);
    EXPECT_EQ(Read("o.xml"), kDeclaration + "<CONFIG>\n"
                                            "  <SECCION Numero=\"13\" Desconocido=\"x\" "
                                            "Importe=\"2,5\"/>\n"
                                            "  <OTRA>\n"
                                            "    <!-- nota -->\n"
                                            "  </OTRA>\n"
                                            "  <FormPrincipal Top=\"10\"/>\n"
                                            "  <PRIVADA/>\n"
                                            "</CONFIG>\n");
    auto again = Raiz<TRaiz>();
    again->OTRA->Nivel = "otro";
    again->LoadFromFile(file);
    EXPECT_EQ(again->OTRA->Nivel, "otro"); // absent: unchanged
}

TEST_F(OptionFiles, BooleanTexts) {
    // Upper and lower case, with or without accent, are accepted for yes. Text that is not
    // recognised, such as "x", reads as false and raises nothing, unlike a bad number.
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"si", true},     {"Sí", true}, {"true", true}, {"yes", true},
                 {"1", true},      {"Si", true}, {"No", false},  {"0", false},
                 {"false", false}, {"", false},  {"x", false}};
    for (const auto& c : cases) {
        const QString file = Write("b.xml", "<SECCION Activo=\"" + QByteArray(c.text) + "\"/>");
        auto section = Raiz<TSeccion>("SECCION");
        // Starts from the opposite value, so a load that set nothing would fail the check.
        section->Activo = !c.value;
        section->LoadFromFile(file);
        EXPECT_EQ(section->Activo, c.value) << c.text;
    }
    auto section = Raiz<TSeccion>("SECCION");
    // False is the default and would be left out of the file; GuardarTodo forces it to be written,
    // so the text for it can be seen.
    section->GuardarTodo = true;
    section->SaveToFile(Path("no.xml"));
    section->Activo = true;
    section->SaveToFile(Path("si.xml"));
    EXPECT_TRUE(Read("no.xml").contains("Activo=\"No\""));
    EXPECT_TRUE(Read("si.xml").contains("Activo=\"Si\""));
}

TEST_F(OptionFiles, EveryKindIsWrittenAndReadBack) {
    auto root = Raiz<TSeccion>("SECCION");
    // Quotes, angle brackets, an ampersand and a line break all need escaping in an attribute to
    // come back unchanged.
    root->Texto = "a \"b\" <c> & d\nfin";
    root->Activo = true;
    root->Numero = -12;
    root->Entero = 70000;
    // Above the largest signed 32-bit number, so it is lost if handled as signed; Grande below
    // does not fit 32 bits at all.
    root->Positivo = 4000000000u;
    root->Grande = 5000000000LL;
    // A character is stored as its code in decimal: 0xD1 is written as 209.
    root->Letra = QChar(0x00d1);
    root->Nivel = TSeccion::nvAlto;
    root->Dias = TSeccion::dLunes | TSeccion::dMiercoles;
    root->Importe = 1234.5;
    // A property declared as not stored: it is neither written nor restored.
    root->Calculada = "no se guarda";
    root->SaveToFile(Path("k.xml"));
    const QByteArray saved = Read("k.xml");
    for (const char* attribute :
         {"Numero=\"-12\"", "Entero=\"70000\"", "Positivo=\"4000000000\"", "Grande=\"5000000000\"",
          "Letra=\"209\"", "Nivel=\"nvAlto\"", "Dias=\"dLunes,dMiercoles\"", "Importe=\"1234,5\""})
        EXPECT_TRUE(saved.contains(attribute)) << attribute << "\n" << saved.constData();
    EXPECT_FALSE(saved.contains("Calculada"));

    auto back = Raiz<TSeccion>("SECCION");
    back->LoadFromFile(Path("k.xml"));
    EXPECT_EQ(back->Texto, root->Texto);
    EXPECT_TRUE(back->Activo);
    EXPECT_EQ(back->Numero, -12);
    EXPECT_EQ(back->Entero, 70000);
    EXPECT_EQ(back->Positivo, 4000000000u);
    EXPECT_EQ(back->Grande, 5000000000LL);
    EXPECT_EQ(back->Letra, QChar(0x00d1));
    EXPECT_EQ(back->Nivel, TSeccion::nvAlto);
    EXPECT_EQ(back->Dias, TSeccion::dLunes | TSeccion::dMiercoles);
    EXPECT_EQ(back->Importe, 1234.5);
    EXPECT_TRUE(back->Calculada.isEmpty());

    // Identifiers match without regard to case; a float may come with a point.
    Write("c.xml", "<SECCION Nivel=\"NVBAJO\" Dias=\" dmartes , DLUNES\" Importe=\"0.25\"/>");
    // Loaded over the values just read, so each one must be replaced: the set becomes Monday and
    // Tuesday, with Wednesday gone and not merely added to.
    back->LoadFromFile(Path("c.xml"));
    EXPECT_EQ(back->Nivel, TSeccion::nvBajo);
    EXPECT_EQ(back->Dias, TSeccion::dLunes | TSeccion::dMartes);
    EXPECT_EQ(back->Importe, 0.25);
}

TEST_F(OptionFiles, LoadStopsAtTheFirstBadValue) {
    // Out-of-range numbers are refused, not cut short: Numero rejects 70000, which the wider
    // Entero holds, Positivo rejects -1, and Letra rejects a code above 65535. One unknown member
    // is enough to refuse a whole set.
    const struct {
        const char* attributes;
        const char* message;
    } cases[] = {
        {"Numero=\"abc\"", "SECCION.Numero: Error al convertir el valor \"abc\" a un tkInteger "
                           "(SECCION.Numero: Error al convertir el valor \"abc\" a un tkInteger.)"},
        {"Numero=\"70000\"",
         "SECCION.Numero: Error al convertir el valor \"70000\" a un tkInteger "
         "(SECCION.Numero: Error al convertir el valor \"70000\" a un tkInteger.)"},
        {"Positivo=\"-1\"",
         "SECCION.Positivo: Error al convertir el valor \"-1\" a un tkInteger "
         "(SECCION.Positivo: Error al convertir el valor \"-1\" a un tkInteger.)"},
        {"Letra=\"70000\"", "SECCION.Letra: Error al convertir el valor \"70000\" a un tkWChar "
                            "(SECCION.Letra: Error al convertir el valor \"70000\" a un tkWChar.)"},
        {"Nivel=\"nvEnorme\"",
         "SECCION.Nivel: Error al convertir el valor \"nvEnorme\" a un tkEnumeration "
         "(SECCION.Nivel: Error al convertir el valor \"nvEnorme\" a un tkEnumeration.)"},
        {"Dias=\"dLunes,dDomingo\"",
         "SECCION.Dias: Error al convertir el valor \"dLunes,dDomingo\" a un tkSet "
         "(SECCION.Dias: Error al convertir el valor \"dLunes,dDomingo\" a un tkSet.)"},
        {"Importe=\"x\"", "SECCION.Importe: Error al convertir el valor \"x\" a un tkFloat ("},
    };
    for (const auto& c : cases) {
        // The bad attribute stands between two good ones to show where loading stops; what was set
        // before it is not undone.
        Write("m.xml",
              "<SECCION Texto=\"antes\" " + QByteArray(c.attributes) + " Contrasena=\"despues\"/>");
        auto section = Raiz<TSeccion>("SECCION");
        // Only the start is compared, since the text after the last bracket of the Importe case is
        // left open.
        EXPECT_TRUE(ErrorOf([&] { section->LoadFromFile(Path("m.xml")); }).startsWith(c.message))
            << c.attributes;
        EXPECT_EQ(section->Texto, "antes");         // set before the bad value
        EXPECT_TRUE(section->Contrasena.isEmpty()); // after it: never reached
    }
    // Inside the tree each level names itself.
    Write("n.xml", "<CONFIG><SECCION Numero=\"abc\"/></CONFIG>");
    auto root = Raiz<TRaiz>();
    // The error is wrapped once per level, so the outer part names CONFIG.SECCION with an empty
    // value and the brackets hold the inner message about Numero.
    EXPECT_EQ(ErrorOf([&] { root->LoadFromFile(Path("n.xml")); }),
              "CONFIG.SECCION: Error al convertir el valor \"\" a un tkClass (SECCION.Numero: "
              "Error al convertir el valor \"abc\" a un tkInteger (SECCION.Numero: Error al "
              "convertir el valor \"abc\" a un tkInteger.))");
}

TEST_F(OptionFiles, GuardarTodoWritesEveryStoredProperty) {
    auto root = Raiz<TRaiz>();
    root->GuardarTodo = true;
    root->SaveToFile(Path("t.xml"));
    // Defaults appear as they are: Letra is 65, the code of "A", and Nivel is nvMedio. In a new
    // file Nivel of OTRA is an attribute; it is an element only where the file already had it so.
    // Calculada is missing because it is not stored.
    EXPECT_EQ(Read("t.xml"), kDeclaration +
                                 "<CONFIG>\n"
                                 "  <SECCION Texto=\"\" Activo=\"No\" Numero=\"0\" Entero=\"0\" "
                                 "Positivo=\"0\" Grande=\"0\" Letra=\"65\" Nivel=\"nvMedio\" "
                                 "Dias=\"\" Importe=\"0\" Contrasena=\"\"/>\n"
                                 "  <OTRA Nivel=\"info\"/>\n"
                                 "  <PRIVADA Dato=\"\"/>\n"
                                 "</CONFIG>\n");
}

TEST_F(OptionFiles, ExtensionsAreCheckedBeforeTheFile) {
    auto root = Raiz<TRaiz>();
    // The extension passes in upper case as well, since it is compared lower-cased.
    root->LoadFromFile(Path("falta.XML")); // a missing file is no error
    root->LoadFromFile(Path("opciones.vkx"));
    root->LoadFromFile(Path("o.VKX")); // compared lower-cased
    for (const QString& name : {Path("o.txt"), Path("sin_extension")}) {
        const QString expected =
            "La extensión del fichero de opciones " + name + " está desconocida.";
        // The extension is refused although no such file exists, so it is looked at before the
        // file is. Saving refuses it too, before anything is created.
        EXPECT_EQ(ErrorOf([&] { root->LoadFromFile(name); }), expected);
        EXPECT_EQ(ErrorOf([&] { root->SaveToFile(name); }), expected);
    }
    EXPECT_EQ(Files(), QStringList());
    // A file is remembered even if it was missing, under its lower-cased extension. A later one
    // with the same extension takes its place, so o.VKX replaces opciones.vkx.
    EXPECT_EQ(root->Ficheros().Values(".xml"), Path("falta.XML"));
    EXPECT_EQ(root->Ficheros().Values(".vkx"), Path("o.VKX"));
}

TEST_F(OptionFiles, FailingSaveLeavesTheFileAsItWas) {
    // Has no declaration and an odd layout, so that any rewriting, even with the same values,
    // would change its bytes.
    const QByteArray before = "<R Antes=\"viejo\">\n<!-- a mano -->\n</R>";
    Write("r.xml", before);
    auto root = Raiz<TRara>("R");
    root->Antes = "nuevo";
    // Antes can be saved but Prop, a variant, cannot. The save thus fails after part of the tree
    // is done, and that part must not reach the file.
    root->Prop = 1;
    EXPECT_EQ(ErrorOf([&] { root->SaveToFile(Path("r.xml")); }),
              "Prop: Tipo del campo tkVariant no soportado.");
    EXPECT_EQ(Read("r.xml"), before);
    EXPECT_EQ(Files(), QStringList{"r.xml"});

    Write("v.xml", "<R Prop=\"x\"/>");
    EXPECT_EQ(ErrorOf([&] { root->LoadFromFile(Path("v.xml")); }),
              "R.Prop: Error al convertir el valor \"x\" a un tkVariant (Tipo no soportado.)");

    // A broken file is never overwritten.
    Write("roto.xml", "<R><A></R>");
    auto tree = Raiz<TRaiz>();
    EXPECT_TRUE(ErrorOf([&] {
                    // Saving has to read the existing file first in order to merge, so a file that
                    // does not parse stops the save as well as the load.
                    tree->SaveToFile(Path("roto.xml"));
                }).startsWith("Error al leer el fichero XML " + Path("roto.xml") + " (línea 1"));
    EXPECT_TRUE(ErrorOf([&] {
                    tree->LoadFromFile(Path("roto.xml"));
                }).startsWith("Error al leer el fichero XML " + Path("roto.xml") + " (línea 1"));
    EXPECT_EQ(Read("roto.xml"), "<R><A></R>");

    // A file of zero bytes counts as missing, then as new.
    Write("vacio.xml", "");
    // The load finds nothing to read and must leave this value alone; the save then writes it
    // under a fresh root.
    tree->SECCION->Numero = 5;
    tree->LoadFromFile(Path("vacio.xml"));
    EXPECT_EQ(tree->SECCION->Numero, 5);
    tree->SaveToFile(Path("vacio.xml"));
    EXPECT_TRUE(Read("vacio.xml").startsWith(kDeclaration + "<CONFIG>\n  <SECCION Numero=\"5\"/>"));
}

TEST_F(OptionFiles, CreationAndSaveMessages) {
    // A root without a name can be created; it fails only when a new file needs a root element,
    // and then before the file is made.
    auto unnamed = Raiz<TRaiz>(QString());
    EXPECT_EQ(ErrorOf([&] { unnamed->SaveToFile(Path("nuevo.xml")); }),
              "No se puede guardar el fichero porque no se ha asignado ningún nombre para la "
              "raíz del fichero xml.");
    EXPECT_EQ(Files(), QStringList());
    // Asks for a root of class TRaiz that must descend from TSeccion, which it does not, so
    // creation itself raises.
    EXPECT_EQ(ErrorOf([] {
                  TVexOption::CreateRaiz(&TRaiz::staticMetaObject, "CONFIG", "App",
                                         &TSeccion::staticMetaObject, ".vkx");
              }),
              "TVexOption.Create error de configuración: mi clase TRaiz no hereda de la clase "
              "TSeccion");
    // The same kind of check with a class that does descend from the base; the base class and the
    // application's root name are then kept on the root.
    Tree<TVexOption> app(TVexOption::CreateRaiz(&TRaizApp::staticMetaObject, "CONFIG", "App",
                                                &TRaiz::staticMetaObject, ".vkx"));
    EXPECT_EQ(app->ClaseBase, &TRaiz::staticMetaObject);
    EXPECT_EQ(app->NombreRaizApp, "App");
}

TEST_F(OptionFiles, ApplicationPutsItsOwnSectionInPlace) {
    auto root = Raiz<TRaizApp>();
    // The base class declares SECCION, but the application's root has put an object of its own
    // derived class there, so the cast must succeed and the object must have the root as parent.
    auto* section = qobject_cast<TSeccionApp*>(root->SECCION);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Padre(), root.get());
    EXPECT_EQ(root->OTRA->Padre(), root.get());
    section->Extra = "propio";
    root->SaveToFile(Path("a.xml"));
    // Extra exists only in the derived class, so properties are taken from the object's actual
    // class and not from the declared one.
    EXPECT_TRUE(Read("a.xml").contains("<SECCION Extra=\"propio\"/>"));
    auto back = Raiz<TRaizApp>();
    back->LoadFromFile(Path("a.xml"));
    EXPECT_EQ(qobject_cast<TSeccionApp*>(back->SECCION)->Extra, "propio");
    // Saving the whole class uses the application's root name and its own properties.
    root->SaveXML(Path("entera.xml"), true);
    // With true the root element is App, the application's name, instead of CONFIG.
    EXPECT_TRUE(Read("entera.xml").startsWith(kDeclaration + "<App>\n  <SECCION Extra="));
}

TEST_F(OptionFiles, ExcludedPropertiesAndNodes) {
    Write("e.xml", "<CONFIG><SECCION Texto=\"t\" Numero=\"3\"/><PRIVADA Dato=\"d\"/></CONFIG>");
    auto root = Raiz<TRaiz>();
    // Excludes one property of a section, while the next line excludes a whole section; neither is
    // read from the file, but Numero beside Texto still is.
    root->SECCION->PropExcluidas().Add("texto"); // case ignored
    root->PRIVADA->NodoExcluido = true;
    root->LoadFromFile(Path("e.xml"));
    EXPECT_TRUE(root->SECCION->Texto.isEmpty());
    EXPECT_EQ(root->SECCION->Numero, 3);
    EXPECT_TRUE(root->PRIVADA->Dato.isEmpty());

    root->SECCION->Texto = "nuevo";
    root->PRIVADA->Dato = "nuevo";
    EXPECT_FALSE(root->IsEmpty());
    root->SaveToFile(Path("e.xml"));
    // The excluded values stay as the file had them, "t" and "d", and not as "nuevo", so exclusion
    // protects them from being overwritten or removed. OTRA, missing before, is added last.
    EXPECT_EQ(Read("e.xml"), kDeclaration + "<CONFIG>\n"
                                            "  <SECCION Texto=\"t\" Numero=\"3\"/>\n"
                                            "  <PRIVADA Dato=\"d\"/>\n"
                                            "  <OTRA/>\n"
                                            "</CONFIG>\n");
}

TEST(Option, IsEmpty) {
    auto root = Raiz<TRaiz>();
    EXPECT_TRUE(root->IsEmpty());
    root->PRIVADA->NodoExcluido = true;
    // A changed value in an excluded section does not count, nor does the property below that is
    // not stored; only values a save would write make the tree non-empty.
    root->PRIVADA->Dato = "x";
    EXPECT_TRUE(root->IsEmpty());
    root->SECCION->Calculada = "x"; // not stored
    EXPECT_TRUE(root->IsEmpty());
    root->SECCION->Dias = TSeccion::dMartes;
    EXPECT_FALSE(root->IsEmpty());

    auto listas = Raiz<TListas>();
    EXPECT_TRUE(listas->IsEmpty());
    // One item is enough to count as content, even with all its own values at their defaults.
    listas->Lista->Add();
    EXPECT_FALSE(listas->IsEmpty());
}

TEST_F(OptionFiles, CollectionAndDynamicArrayRoundTrip) {
    auto root = Raiz<TListas>("LISTAS");
    auto* first = static_cast<TItem*>(root->Lista->Add());
    first->Nombre = "uno";
    first->Valor = 1;
    static_cast<TItem*>(root->Lista->Add())->Nombre = "dos";
    for (const char* code : {"A", "B"}) {
        auto* element = static_cast<TElemento*>(TVexOption::Crear(&TElemento::staticMetaObject));
        // The parent owns the element, so it is freed with the root; the array itself only holds
        // pointers.
        element->setParent(root.get());
        element->Codigo = code;
        root->Elementos << element;
    }
    root->Elementos[1]->Cantidad = 3;
    root->SaveToFile(Path("l.xml"));
    // Each item leaves out its defaults: "dos" has no Valor, and element A no Cantidad, whose
    // default is 1. Collection items sit in an extra "list" element, those of the array directly
    // under its name.
    EXPECT_EQ(Read("l.xml"), kDeclaration + "<LISTAS>\n"
                                            "  <Lista>\n"
                                            "    <list>\n"
                                            "      <cListItem Nombre=\"uno\" Valor=\"1\"/>\n"
                                            "      <cListItem Nombre=\"dos\"/>\n"
                                            "    </list>\n"
                                            "  </Lista>\n"
                                            "  <Elementos>\n"
                                            "    <Elemento Codigo=\"A\"/>\n"
                                            "    <Elemento Codigo=\"B\" Cantidad=\"3\"/>\n"
                                            "  </Elementos>\n"
                                            "</LISTAS>\n");
    root->SaveToFile(Path("l.xml")); // a second save replaces, never adds
    EXPECT_EQ(Read("l.xml").count("cListItem"), 2);

    auto back = Raiz<TListas>("LISTAS");
    // An item that is already there must be dropped by the load: the file's two items remain, not
    // three.
    back->Lista->Add();
    back->LoadFromFile(Path("l.xml"));
    ASSERT_EQ(back->Lista->Count(), 2);
    EXPECT_EQ(static_cast<TItem*>(back->Lista->Items(0))->Nombre, "uno");
    EXPECT_EQ(static_cast<TItem*>(back->Lista->Items(0))->Valor, 1);
    EXPECT_EQ(static_cast<TItem*>(back->Lista->Items(1))->Nombre, "dos");
    ASSERT_EQ(back->Elementos.size(), 2);
    EXPECT_EQ(back->Elementos[0]->Codigo, "A");
    EXPECT_EQ(back->Elementos[1]->Cantidad, 3);
    // Elements created while loading get the loading tree as parent, and so their owner.
    EXPECT_EQ(back->Elementos[1]->Padre(), back.get());

    auto sample = Raiz<TListas>("LISTAS");
    // An empty array would show nothing of its form, so with GuardarTodo one sample element with
    // default values is written.
    sample->GuardarTodo = true;
    sample->SaveToFile(Path("s.xml"));
    EXPECT_TRUE(Read("s.xml").contains(
        "  <Elementos>\n    <Elemento Codigo=\"\" Cantidad=\"1\"/>\n  </Elementos>\n"));
}

TEST(Option, AssignIsADeepCopy) {
    auto source = Raiz<TListas>();
    source->Titulo = "t";
    static_cast<TItem*>(source->Lista->Add())->Nombre = "uno";
    auto* element = static_cast<TElemento*>(TVexOption::Crear(&TElemento::staticMetaObject));
    element->setParent(source.get());
    element->Codigo = "A";
    // The null entry has to keep its place in the copy, so the array still has two entries.
    source->Elementos << element << nullptr;

    auto copy = Raiz<TListas>();
    copy->Assign(source.get());
    EXPECT_EQ(copy->Titulo, "t");
    ASSERT_EQ(copy->Lista->Count(), 1);
    EXPECT_EQ(static_cast<TItem*>(copy->Lista->Items(0))->Nombre, "uno");
    ASSERT_EQ(copy->Elementos.size(), 2);
    // The copy holds an element of its own with the same values, owned by the copy; sharing it
    // would leave a dangling pointer once the source is freed.
    EXPECT_NE(copy->Elementos[0], element);
    EXPECT_EQ(copy->Elementos[0]->Codigo, "A");
    EXPECT_EQ(copy->Elementos[0]->Padre(), copy.get());
    EXPECT_EQ(copy->Elementos[1], nullptr);

    auto tree = Raiz<TRaiz>();
    auto other = Raiz<TRaiz>();
    other->SECCION->Nivel = TSeccion::nvAlto;
    // Sections are copied value by value into the ones the target already has, so both trees keep
    // separate objects.
    tree->Assign(other.get());
    EXPECT_EQ(tree->SECCION->Nivel, TSeccion::nvAlto);
    EXPECT_NE(tree->SECCION, other->SECCION);
}

TEST(Option, AssignAndArrayErrors) {
    auto tree = Raiz<TRaiz>();
    // The section is the target and the root the source; the classes are unrelated, and the
    // message names the source first.
    EXPECT_EQ(ErrorOf([&] { tree->SECCION->Assign(tree.get()); }),
              "Cannot assign a TRaiz to a TSeccion.");
    auto other = Raiz<TRaiz>();
    QPointer<TSeccion> kept = other->SECCION;
    // Copying needs a section on both sides and creates none, so a null pointer on one side
    // raises.
    other->SECCION = nullptr;
    EXPECT_EQ(ErrorOf([&] { tree->Assign(other.get()); }),
              "Error interno en TVexOption.Assign: no está asignada la subclase de la propiedad "
              "SECCION en origen y/o destino.");
    auto enteros = Raiz<TArrayEnteros>("R");
    // Only arrays of persistent objects can be copied: integers are refused here by element type,
    // and TPlano below because of its base class.
    EXPECT_EQ(ErrorOf([&] { enteros->Assign(Raiz<TArrayEnteros>().get()); }),
              "Error interno en TVexOption.Assign: el array dinámico de la propiedad Numeros no "
              "es de tipo clase, pero tkInteger.");
    auto planos = Raiz<TArrayPlanos>();
    EXPECT_EQ(ErrorOf([&] { planos->Assign(Raiz<TArrayPlanos>().get()); }),
              "Error interno en TVexOption.Assign: el array dinámico de la propiedad Planos "
              "tiene que ser sobre una clase heredada de TPersistent, pero es TPlano.");

    QTemporaryDir dir;
    QFile file(dir.filePath("r.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Loading meets the same limit on arrays of integers, but reports it as a failed conversion of
    // the property.
    file.write("<R><Numeros><Numero>1</Numero></Numeros></R>");
    file.close();
    EXPECT_EQ(ErrorOf([&] { enteros->LoadFromFile(file.fileName()); }),
              "R.Numeros: Error al convertir el valor \"\" a un tkDynArray (Array dinámico tiene "
              "que ser de tipo tkClass, no de tkInteger)");
}

TEST_F(OptionFiles, ReleaseSavesEveryRememberedFileOnce) {
    TraceCapture trace(tlAll);
    // Taken out of the smart pointer because Liberar frees the root itself; a second delete would
    // follow otherwise.
    TVexOption* root = Raiz<TRaiz>().release();
    root->LoadFromFile(Path("primero.xml"));
    root->LoadFromFile(Path("segundo.xml"));
    root->LoadFromFile(Path("opciones.vkx"));
    // Three files were loaded but two share an extension, so segundo.xml has displaced
    // primero.xml, which is then not written either.
    EXPECT_EQ(root->Ficheros().Count(), 2);
    EXPECT_EQ(root->Ficheros().Values(".xml"), Path("segundo.xml"));
    static_cast<TRaiz*>(root)->SECCION->Numero = 9;
    // The value above was assigned to the field directly, so the change is announced by hand.
    root->SetModificado(true);
    QPointer<TVexOption> section = static_cast<TRaiz*>(root)->SECCION;
    root->Liberar();
    // The sections go together with their root.
    EXPECT_TRUE(section.isNull());
    EXPECT_EQ(Files(), (QStringList{"opciones.vkx", "segundo.xml"}));
    EXPECT_TRUE(Read("segundo.xml").contains("<SECCION Numero=\"9\"/>"));
    // One trace line per file shows that each was saved a single time.
    EXPECT_EQ(trace.Text().count("TRaiz.SaveXML(" + Path("segundo.xml") + ")..."), 1);
    EXPECT_EQ(trace.Text().count("TRaiz.SaveXML(" + Path("opciones.vkx") + ")..."), 1);
}

TEST_F(OptionFiles, ReleaseWhoseSaveFailsStillFreesEverything) {
    // A failing save does not raise out of Liberar, so the trace is where its message can be
    // found.
    TraceCapture trace(tlAll);
    TVexOption* rara = Raiz<TRara>("R").release();
    // The file is missing, which is no error, but its name is remembered and becomes the target of
    // the save.
    rara->LoadFromFile(Path("r.xml"));
    static_cast<TRara*>(rara)->Prop = 1;
    rara->SetModificado(true);
    rara->Liberar();
    EXPECT_TRUE(trace.Text().contains("Prop: Tipo del campo tkVariant no soportado."));
    EXPECT_EQ(Files(), QStringList());

    auto* root = Raiz<TRaiz>().release();
    // The folder does not exist: loading accepts that as a missing file, and only the save made by
    // Liberar fails.
    root->LoadFromFile("/no/such/folder/o.xml");
    root->SetModificado(true);
    // Watches the root as well as a section, to show that the failed save cuts neither deletion
    // short.
    const QPointer<TVexOption> tree = root;
    const QPointer<TVexOption> section = root->SECCION;
    root->Liberar();
    EXPECT_TRUE(tree.isNull());
    EXPECT_TRUE(section.isNull());
    EXPECT_TRUE(trace.Text().contains("No se puede escribir el fichero /no/such/folder/o.xml"));
}

TEST_F(OptionFiles, SecretsNeverReachTheTrace) {
    TraceCapture trace(tlAll);
    auto root = Raiz<TRaiz>();
    root->SECCION->Contrasena = "clave-muy-secreta";
    // The first save adds the attribute to a new file and the second replaces it in an existing
    // one. These take different paths with trace lines of their own, and each has to mask the
    // value.
    root->SaveToFile(Path("p.xml"));
    root->SECCION->Contrasena = "otra-clave-secreta";
    root->SaveToFile(Path("p.xml"));
    auto back = Raiz<TRaiz>();
    back->LoadFromFile(Path("p.xml"));
    // The masking concerns the trace alone: the file holds the real value, which comes back on
    // loading.
    EXPECT_EQ(back->SECCION->Contrasena, "otra-clave-secreta");
    // Taken after the load, so that the line traced on reading is covered as well.
    const QString text = trace.Text();
    EXPECT_FALSE(text.contains("clave-muy-secreta"));
    EXPECT_FALSE(text.contains("otra-clave-secreta"));
    EXPECT_TRUE(text.contains("  ...poner atributo Contrasena con valor \"***\"..."));
    EXPECT_TRUE(text.contains("  ...poner nodo o atributo Contrasena con valor \"***\"..."));
    EXPECT_TRUE(text.contains("  ...Valor=\"***\"..."));
}

} // namespace

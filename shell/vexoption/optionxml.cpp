// Loading and saving the options tree as XML.
#include "shell/vexoption/option.h"

#include "base/collection.h"
#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "platform/xml/xmldocument.h"
#include "shell/vexoption/objectprops.h"
#include "shell/vexoption/optiontrace.h"
#include "shell/vexoption/optionvalue.h"
#include "shell/vexoption/typekind.h"

#include <QFileInfo>

#include <memory>

namespace {

const QString kXml = QStringLiteral(".xml");
// SaveObject writes collection items as "cListItem" elements inside "list" and LoadObject looks
// for exactly these names, so changing either one leaves the items of existing files unread.
const QString kList = QStringLiteral("list");
const QString kListItem = QStringLiteral("cListItem");

// The value as a trace line may show it.
QString TraceValue(const QString& prop, const QString& value) {
    return IsSecretName(prop) ? QStringLiteral("***") : value;
}

// The extension with its dot, as the run time takes it: after the last dot of the name.
QString FileExtension(const QString& fileName) {
    // The dot has to follow the last slash, or a dot in a directory name would pass for an
    // extension: "a/b.xml" gives ".xml", while "a.b/c" has its dot at 1 and its slash at 3 and
    // gives nothing. Without dot or slash both are -1 and the result is empty as well.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > fileName.lastIndexOf(QLatin1Char('/')) ? fileName.mid(dot) : QString();
}

// A file of zero bytes is no options file yet.
bool HasContent(const QString& fileName) {
    const QFileInfo info(fileName);
    // A path that exists without being a regular file counts as having content, so it goes on to
    // the XML reader and is not taken for a new file.
    return info.exists() && (!info.isFile() || info.size() > 0);
}

// The name of an array's elements: the property's without its last character.
QString ElementName(const QMetaProperty& prop) {
    // Loading and saving both take the name from here: a property "Items" holds elements named
    // "Item". Renaming the property therefore changes both names in the file.
    return QString::fromLatin1(prop.name()).chopped(1);
}

// Array elements the loader replaces.
void FreeElements(const QList<QObject*>& items) {
    // Deleted directly and not through Liberar, so replaced elements are discarded without saving,
    // even when modified.
    for (QObject* item : items)
        delete item;
}

} // namespace

QString TVexOption::CheckExtension(const QString& FileName) const {
    // Only the file's extension is lowered, so "A.XML" is accepted as ".xml". Extension is
    // compared as it stands and has to be in lower case, with its dot, to match at all.
    const QString ext = FileExtension(FileName).toLower();
    if (ext == kXml)
        return kXml;
    if (!Extension.isEmpty() && ext == Extension)
        return Extension;
    throw Exception(QStringLiteral("La extensión del fichero de opciones ") + FileName +
                    QStringLiteral(" está desconocida."));
}

void TVexOption::LoadFromFile(const QString& FileName) {
    const QString ext = CheckExtension(FileName);
    LoadXML(FileName);
    // Comes after the load, so a file that fails to load is not remembered and Liberar will not
    // write to it. A missing or empty file returns normally from LoadXML and is remembered, so a
    // modified tree is saved there later.
    ficheros_.SetValues(ext, FileName);
}

void TVexOption::SaveToFile(const QString& FileName) {
    // Called only for the exception it raises on an unknown extension, before anything is read or
    // written.
    CheckExtension(FileName);
    SaveXML(FileName, false);
}

void TVexOption::LoadXML(const QString& FileName) {
    Trace(tlTrace,
          ClassName(this) + QStringLiteral(".LoadXML(") + FileName + QStringLiteral(")..."));
    // A missing or empty file is no error: the tree keeps the values it has.
    if (!HasContent(FileName)) {
        Trace(tlTrace, QFileInfo::exists(FileName)
                           ? QStringLiteral("...LoadXML: El fichero está vacío.")
                           : QStringLiteral("...LoadXML: El fichero no existe."));
        return;
    }
    TXmlDocument doc;
    doc.LoadFromFile(FileName);
    // The name of the root element is not compared with NombreRaiz, so a file with another root
    // name loads as well.
    InternalLoadXML(*doc.DocumentElement(), this);
    Trace(tlTrace, QStringLiteral("...") + ClassName(this) + QStringLiteral(".LoadXML"));
}

void TVexOption::SaveXML(const QString& FileName, bool ClaseEntera) {
    Trace(tlTrace,
          ClassName(this) + QStringLiteral(".SaveXML(") + FileName + QStringLiteral(")..."));
    // The root name matters only for a new file. An existing document keeps its root element
    // whatever it is called, which is why the check below applies to new files alone.
    const QString rootName = ClaseEntera ? NombreRaizApp : NombreRaiz;
    const bool existing = HasContent(FileName);
    if (!existing && QFileInfo::exists(FileName))
        Trace(tlTrace, QStringLiteral("  ...el fichero está vacío, se crea de nuevo."));
    if (!existing && rootName.isEmpty())
        throw Exception(QStringLiteral("No se puede guardar el fichero porque no se ha asignado "
                                       "ningún nombre para la raíz del fichero xml."));
    try {
        // Read fresh: another writer of the same file may have changed its own nodes.
        TXmlDocument doc;
        if (existing)
            doc.LoadFromFile(FileName);
        else
            doc.CreateDocumentElement(rootName);
        // Passing no defaults makes InternalSaveVXK compare with a fresh instance. Only elements
        // and attributes that belong to this tree's properties are changed; the rest of the
        // document is written back as read.
        InternalSaveVXK(*doc.DocumentElement(), this, nullptr, ClaseEntera);
        doc.SaveToFile(FileName);
    } catch (...) {
        // The file was never touched: it is written whole or not at all.
        if (existing)
            Trace(tlWarning, QStringLiteral("Excepción, restaurar fichero xml de ") + FileName);
        // Passed on to the caller; Liberar is the one that catches it and traces it.
        throw;
    }
    Trace(tlTrace, "...SaveXML");
}

void TVexOption::InternalLoadXML(const TXmlNode& E, QObject* O) {
    Trace(tlTrace, QStringLiteral("InternalLoadXML(") + E.Name() + QStringLiteral(")..."));
    auto* option = qobject_cast<TVexOption*>(O);
    // The loop runs over the properties and not over the XML, so unknown attributes and elements
    // are ignored and a property missing from the file keeps its current value. Values are applied
    // one by one, so after an exception the earlier ones stay changed.
    for (const QMetaProperty& prop : OptionProperties(O->metaObject())) {
        const QString name = QString::fromLatin1(prop.name());
        TraceAll(QStringLiteral("  leer propiedad ") + DoubleQuoted(name) + QStringLiteral("..."));
        // Exclusions and the BeforeLoadProp hook are those of O, the object being filled, while
        // CrearInstancia is called on the node whose LoadXML runs. O can also be a collection, an
        // item or another object, which has neither.
        if (option && option->Excluida(name)) {
            TraceAll(QStringLiteral("...nodo ") + name + QStringLiteral(" excluido..."));
            continue;
        }
        const TTypeKind kind = PropKind(prop);
        const bool simple = IsSimpleKind(kind);
        const bool nested = kind == tkClass || kind == tkDynArray;
        const TXmlNode* found = E.FirstChildElement(name);
        QString value;
        // An attribute wins over a child element of the same name. Objects and arrays are looked
        // for only as child elements, since an attribute cannot hold them.
        if (!nested && E.HasAttribute(name)) {
            TraceAll(QStringLiteral("  ...la propiedad se ha guardado en un atributo del nodo "
                                    "actual..."));
            value = E.AttributeValue(name);
        } else if (found) {
            TraceAll(QStringLiteral("  ...la propiedad se ha guardado en un subnodo..."));
            // Objects and arrays are read from the found element itself, so they carry no text of
            // their own.
            value = nested ? QString() : found->Text();
        } else {
            TraceAll(QStringLiteral("  ...el atributo no se ha guardado en el fichero..."));
            continue;
        }
        if (simple && option)
            value = option->BeforeLoadProp(name, value);
        TraceAll(QStringLiteral("  ...Valor=") + DoubleQuoted(TraceValue(name, value)) +
                 QStringLiteral("..."));
        try {
            // Errors are caught here to add the element and property to the message; the original
            // text follows in parentheses.
            LoadProperty(E, O, prop, found, value);
        } catch (const Exception& e) {
            throw EConvertError(E.Name() + QLatin1Char('.') + name +
                                QStringLiteral(": Error al convertir el valor ") +
                                DoubleQuoted(value) + QStringLiteral(" a un ") + KindName(kind) +
                                QStringLiteral(" (") + e.Message() + QLatin1Char(')'));
        }
    }
    Trace(tlTrace, QStringLiteral("...InternalLoadXML(") + E.Name() + QLatin1Char(')'));
}

void TVexOption::LoadProperty(const TXmlNode& E, QObject* O, const QMetaProperty& prop,
                              const TXmlNode* found, const QString& value) {
    // For objects and arrays found is never null, because InternalLoadXML has already skipped
    // properties without an element. A kind that fits no branch raises, but only when the file
    // holds a value for it.
    const TTypeKind kind = PropKind(prop);
    if (IsSimpleKind(kind))
        TextToProp(O, prop, kind, value,
                   E.Name() + QLatin1Char('.') + QString::fromLatin1(prop.name()));
    else if (kind == tkClass)
        LoadObject(found, prop.read(O).value<QObject*>(), QString::fromLatin1(prop.name()));
    else if (kind == tkDynArray)
        LoadDynArray(found, O, prop);
    else
        throw Exception(QStringLiteral("Tipo no soportado."));
}

void TVexOption::LoadObject(const TXmlNode* found, QObject* sub, const QString& name) {
    // Objects are filled in place and not created here, so a null property stays null whatever the
    // file holds.
    if (AsExcludedNode(sub)) {
        TraceAll(QStringLiteral("...nodo ") + name + QStringLiteral(" excluido..."));
        return;
    }
    if (!sub) {
        TraceAll(QStringLiteral("  ...objeto es nulo, no se puede importar."));
        return;
    }
    // The collection's own properties load before its items are cleared, so a bad value among them
    // raises while the old items are still there.
    InternalLoadXML(*found, sub);
    auto* collection = qobject_cast<TCollection*>(sub);
    if (!collection)
        return;
    // The items in the file replace the present ones and are not merged with them. Once the
    // collection's element exists, a missing "list" leaves the collection empty.
    collection->Clear();
    const TXmlNode* list = found->FirstChildElement(kList);
    if (!list)
        return;
    // Children with other names are passed over. Add puts the new item into the collection before
    // it is loaded, so a failing item stays in it, partly filled.
    for (const auto& child : list->Children())
        if (child->IsElement() && child->Name() == kListItem)
            InternalLoadXML(*child, collection->Add());
}

void TVexOption::LoadDynArray(const TXmlNode* found, QObject* O, const QMetaProperty& prop) {
    const QMetaType element = ElementType(prop.metaType());
    if (TypeKind(element) != tkClass)
        throw Exception(QStringLiteral("Array dinámico tiene que ser de tipo tkClass, no de ") +
                        KindName(TypeKind(element)));
    const QMetaObject* clase = element.metaObject();
    // Element types without a meta-object cannot be created from here; the array keeps what it has
    // and loading goes on.
    if (!clase) {
        Trace(tlTrace, QStringLiteral("  clase ") + QString::fromLatin1(element.name()) +
                           QStringLiteral(" no soportada."));
        return;
    }
    TraceAll(QStringLiteral("  llenar array dinámico con clases de tipo ") +
             QString::fromLatin1(clase->className()));
    std::vector<const TXmlNode*> nodes;
    // Collected first so that the elements can be created and stored before any of them is read.
    // The order in the file becomes the order in the array.
    for (const auto& child : found->Children())
        if (child->IsElement() && child->Name() == ElementName(prop))
            nodes.push_back(child.get());
    // Stored before they load, so that a failing element leaves a whole array behind.
    QList<QObject*> items;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The file does not record an element's class, so the declared one is created, unless an
        // override of CrearInstancia chooses another.
        QObject* item = CrearInstancia(clase);
        if (item)
            item->setParent(O);
        // A null is added too: items and nodes have to stay index for index in step for the
        // loading loop at the end.
        items << item;
    }
    const QList<QObject*> old = ReadObjectList(O, prop);
    // The new list goes in before the old elements are deleted, so the property never refers to
    // freed objects.
    WriteObjectList(O, prop, items);
    FreeElements(old);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (items[qsizetype(i)])
            InternalLoadXML(*nodes[i], items[qsizetype(i)]);
}

void TVexOption::InternalSaveVXK(TXmlNode& E, QObject* O, const QObject* D, bool ClaseEntera) {
    Trace(tlTrace, QStringLiteral("InternalSaveVXK(") + E.Name() + QStringLiteral(")..."));
    auto* option = qobject_cast<TVexOption*>(O);
    // With a ClaseBase set, only the properties of that base class are written, so options added
    // by a subclass stay out of the file. ClaseEntera lifts this and saves everything the object's
    // own class declares.
    const QMetaObject* clase =
        !ClaseEntera && option && option->ClaseBase ? option->ClaseBase : O->metaObject();
    std::unique_ptr<QObject> fresh;
    if (!D) {
        // The defaults are an instance of clase, the class whose properties are written, and last
        // until this method returns. If none can be created, D stays null and SaveSimple writes
        // every value, having nothing to compare with.
        fresh.reset(CrearInstancia(clase));
        D = fresh.get();
    }
    for (const QMetaProperty& declared : OptionProperties(clase)) {
        const QString name = QString::fromLatin1(declared.name());
        TraceAll(QStringLiteral("  guardar propiedad ") + DoubleQuoted(name) +
                 QStringLiteral("..."));
        // declared comes from the base class, but the value is read through the object's own
        // property of that name, which a subclass may have declared again. Whether it is stored is
        // still asked of the base class declaration.
        const QMetaProperty prop = PropertyOf(O, declared.name());
        if (!declared.isStored())
            TraceAll(QStringLiteral("  ...NO se guarda porque no lleva el atributo STORED."));
        else if (option && option->Excluida(name))
            TraceAll(QStringLiteral("  ...NO se guarda porque se ha excluido."));
        else if (!prop.isValid())
            TraceAll(QStringLiteral("  ...NO se guarda porque no existe en la clase ") +
                     ClassName(O) + QStringLiteral(", solo existe en ") +
                     QString::fromLatin1(clase->className()) + QLatin1Char('.'));
        else
            SaveProperty(E, O, D, prop, ClaseEntera);
    }
}

void TVexOption::SaveProperty(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop,
                              bool ClaseEntera) {
    // The order of the tests matters: arrays whose element class has a meta-object are saved,
    // arrays of other class pointers are traced and left out, and what remains, such as an array
    // of plain values, raises and stops the save.
    const TTypeKind kind = PropKind(prop);
    if (IsSimpleKind(kind))
        SaveSimple(E, O, D, prop);
    else if (kind == tkClass)
        SaveObject(E, O, D, prop, ClaseEntera);
    else if (kind == tkDynArray && ElementType(prop.metaType()).metaObject())
        SaveDynArray(E, O, prop, ClaseEntera);
    else if (kind == tkDynArray && TypeKind(ElementType(prop.metaType())) == tkClass)
        Trace(tlTrace, QStringLiteral("  clase ") +
                           QString::fromLatin1(ElementType(prop.metaType()).name()) +
                           QStringLiteral(" no soportada."));
    else
        throw Exception(QString::fromLatin1(prop.name()) + QStringLiteral(": Tipo del campo ") +
                        KindName(kind) + QStringLiteral(" no soportado."));
}

// A value at its default is not written, and one written before is taken out, attribute or
// element alike: otherwise the next load would bring the old value back.
void TVexOption::SaveSimple(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop) {
    const QString name = QString::fromLatin1(prop.name());
    // The same precedence as in loading: if both forms exist, the attribute is the one updated,
    // because it is the one that will be read.
    const bool isAttribute = E.HasAttribute(name);
    TXmlNode* element = isAttribute ? nullptr : E.FirstChildElement(name);
    if (isAttribute)
        TraceAll(QStringLiteral("  ...la propiedad se había guardado en un atributo del nodo "
                                "actual, se sustituye su valor..."));
    else if (element)
        TraceAll(QStringLiteral("  ...la propiedad se ha guardado en un subnodo, que vamos a "
                                "reutilizar..."));
    // GuardarTodo is that of the node whose SaveXML runs, also for objects further down, since the
    // whole save runs on that node. With it set, defaults are written too. Example: the default is
    // 5 and the value is 5 again while the file says 7; the 7 is removed and the next load leaves
    // 5.
    if (!GuardarTodo && D && SamePropValue(O, D, prop.name())) {
        TraceAll(QStringLiteral("  ...no se tiene que guardar porque coincide con el valor por "
                                "defecto..."));
        if (isAttribute || element) {
            TraceAll(QStringLiteral("  ...borramos el atributo..."));
            isAttribute ? void(E.RemoveAttribute(name)) : void(E.RemoveChild(element));
        }
        return;
    }
    // The hook runs after the comparison with the default, so what counts as default is the
    // property's real value and not its stored form.
    QString text = PropToText(O, prop, PropKind(prop));
    if (auto* option = qobject_cast<TVexOption*>(O))
        text = option->BeforeSaveProp(name, text);
    const QString shown = DoubleQuoted(TraceValue(name, text));
    // A value keeps the form it already has in the file; only new values become attributes.
    if (isAttribute || element) {
        TraceAll(QStringLiteral("  ...poner nodo o atributo ") + name +
                 QStringLiteral(" con valor ") + shown + QStringLiteral("..."));
        isAttribute ? E.SetAttribute(name, text) : element->SetText(text);
    } else {
        TraceAll(QStringLiteral("  ...poner atributo ") + name + QStringLiteral(" con valor ") +
                 shown + QStringLiteral("..."));
        E.SetAttribute(name, text);
    }
}

void TVexOption::SaveObject(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop,
                            bool ClaseEntera) {
    const QString name = QString::fromLatin1(prop.name());
    QObject* sub = prop.read(O).value<QObject*>();
    if (AsExcludedNode(sub)) {
        TraceAll(QStringLiteral("  ...nodo ") + name + QStringLiteral(" excluido..."));
        return;
    }
    if (!sub) {
        TraceAll(QStringLiteral("  ...objeto es nulo, no se puede exportar."));
        return;
    }
    // An existing element is reused so that content in it that belongs to no property survives. A
    // new one is appended even if every value below turns out to be at its default.
    TXmlNode* X = E.FirstChildElement(name);
    if (!X)
        X = E.AppendElement(name);
    // The sub-object is compared with the matching one inside the defaults. If the defaults have
    // no such property or hold null there, null is passed on and InternalSaveVXK creates a fresh
    // instance of the sub-object's class.
    const QMetaProperty defaultProp = D ? PropertyOf(D, prop.name()) : QMetaProperty();
    const QObject* subDefaults =
        defaultProp.isValid() ? defaultProp.read(D).value<QObject*>() : nullptr;
    InternalSaveVXK(*X, sub, subDefaults, ClaseEntera);
    auto* collection = qobject_cast<TCollection*>(sub);
    if (!collection)
        return;
    // Items inside "list", where the loader looks for them.
    if (TXmlNode* old = X->FirstChildElement(kList))
        X->RemoveChild(old);
    TraceAll(QStringLiteral("  ...crear nodo <list>..."));
    // Written for an empty collection too. The previous list has been removed, so items deleted in
    // memory disappear from the file.
    TXmlNode* list = X->AppendElement(kList);
    // No defaults are handed down, so each item is compared with a fresh instance of its own
    // class.
    for (int i = 0; i < collection->Count(); ++i)
        InternalSaveVXK(*list->AppendElement(kListItem), collection->Items(i), nullptr,
                        ClaseEntera);
}

void TVexOption::SaveDynArray(TXmlNode& E, QObject* O, const QMetaProperty& prop,
                              bool ClaseEntera) {
    const QString name = QString::fromLatin1(prop.name());
    // The array's element is rebuilt and not merged, because its entries have no key to match them
    // by; anything else kept inside it is lost.
    if (TXmlNode* old = E.FirstChildElement(name))
        E.RemoveChild(old);
    // An empty array still gets its element. LoadDynArray then finds no entries in it and empties
    // the array, whereas a missing element would leave the array as it was.
    TXmlNode* X = E.AppendElement(name);
    const QList<QObject*> items = ReadObjectList(O, prop);
    for (int i = 0; i < items.size(); ++i) {
        // Excluded and null entries are not written, so later ones move up: {a, null, b} is stored
        // as two entries.
        if (AsExcludedNode(items[i]))
            TraceAll(QStringLiteral("  ...nodo %1[%2] excluido...").arg(name).arg(i));
        else if (items[i])
            InternalSaveVXK(*X->AppendElement(ElementName(prop)), items[i], nullptr, ClaseEntera);
    }
    if (!items.isEmpty() || !GuardarTodo)
        return;
    // A sample element shows a hand editor what an entry looks like.
    const QMetaObject* clase = ElementType(prop.metaType()).metaObject();
    TraceAll(QStringLiteral("ElType 2: ") + QString::fromLatin1(clase->className()));
    TraceAll(QStringLiteral("Ext. info name: ") + name);
    // The sample has no parent and is freed at the end of this method. As this point is reached
    // only with GuardarTodo set, its simple values are written even though they are defaults.
    const std::unique_ptr<QObject> sample(CrearInstancia(clase));
    if (sample)
        InternalSaveVXK(*X->AppendElement(ElementName(prop)), sample.get(), nullptr, ClaseEntera);
    else
        TraceAll(QStringLiteral("  clase ") + QString::fromLatin1(clase->className()) +
                 QStringLiteral(" no soportada."));
}

/*
 * Builds, copies, checks and tears down a tree of option objects by walking their Qt properties.
 * Crear instantiates a class from its meta-object and goes down through CrearSubopciones into the
 * class-typed properties; CreateRaiz adds the names and the extension that loading and saving use.
 * Assign and IsEmpty follow the same properties, one copying values, the other comparing them with
 * a freshly created node, and both choose their way by type kind: simple value, object or dynamic
 * array. Liberar ends the tree: it saves a modified node while its sub-options still exist, then
 * releases them and deletes the node.
 */
#include "shell/vexoption/option.h"

#include "base/collection.h"
#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "shell/vexoption/objectprops.h"
#include "shell/vexoption/optiontrace.h"
#include "shell/vexoption/optionvalue.h"
#include "shell/vexoption/typekind.h"

#include <memory>

namespace {

// True for TVexOption itself as well as its descendants. Null is accepted because a property's
// type may have no meta-object.
bool IsOptionClass(const QMetaObject* meta) {
    return meta && meta->inherits(&TVexOption::staticMetaObject);
}

[[noreturn]] void RaiseArrayAssignError(const QMetaProperty& prop, const QString& detail) {
    throw Exception(QStringLiteral("Error interno en TVexOption.Assign: el array dinámico de la "
                                   "propiedad ") +
                    QString::fromLatin1(prop.name()) + detail);
}

void AssignCollection(TCollection* collection, const QObject* source) {
    // The cast gives null both for a null source and for an object that is no collection, so the
    // two are refused alike.
    const auto* from = qobject_cast<const TCollection*>(source);
    if (!from)
        RaiseAssignError(source, collection);
    collection->Assign(from);
}

} // namespace

TVexOption::TVexOption() {
    // Excluida looks names up through IndexOf, so the list's case setting decides whether a
    // differently cased name matches.
    propExcluidas_.SetSorted(true);
    propExcluidas_.SetCaseSensitive(false);
}

TVexOption::~TVexOption() = default;

TVexOption* TVexOption::Crear(const QMetaObject* clase) {
    Trace(tlTrace,
          QStringLiteral("TVexOption.Create(") + ClassName(clase) + QStringLiteral(")..."));
    // newInstance gives null when the class has no invokable constructor without arguments. That
    // case and a class outside TVexOption both end in the exception below. Until release, the
    // pointer owns the node, so a failure while the sub-options are created frees it together with
    // those already attached.
    std::unique_ptr<QObject> object(IsOptionClass(clase) ? clase->newInstance() : nullptr);
    auto* option = qobject_cast<TVexOption*>(object.get());
    if (!option)
        throw Exception(QStringLiteral("TVexOption.Create: no se puede crear la clase ") +
                        ClassName(clase));
    // Runs after the constructor has finished, when the virtual GetClaseOpcion already resolves to
    // the override of the created class.
    option->CrearSubopciones();
    Trace(tlTrace,
          QStringLiteral("...TVexOption.Create(") + ClassName(clase) + QStringLiteral(")..."));
    object.release();
    return option;
}

TVexOption* TVexOption::CreateRaiz(const QMetaObject* clase, const QString& Nombre,
                                   const QString& NombreApp, const QMetaObject* ClaseBase,
                                   const QString& Extension) {
    Trace(tlTrace, QStringLiteral("TVexOption.Create(") + Nombre + QStringLiteral(", ") +
                       NombreApp + QStringLiteral(", ") + ClassName(clase) +
                       QStringLiteral(")..."));
    // Held by a smart pointer because the base class check below can throw. The node is then
    // deleted directly, without Liberar, so nothing is saved.
    std::unique_ptr<TVexOption> root(Crear(clase));
    root->NombreRaiz = Nombre;
    root->NombreRaizApp = NombreApp;
    // clase cannot be null here: Crear has already thrown for a null class. A null ClaseBase means
    // no restriction and skips the check.
    if (ClaseBase && !clase->inherits(ClaseBase))
        throw Exception(QStringLiteral("TVexOption.Create error de configuración: mi clase ") +
                        ClassName(clase) + QStringLiteral(" no hereda de la clase ") +
                        ClassName(ClaseBase));
    root->ClaseBase = ClaseBase;
    root->Extension = Extension;
    return root.release();
}

// Every class-typed property of an option class becomes a sub-option of the class that
// GetClaseOpcion gives for it.
void TVexOption::CrearSubopciones() {
    // Crear calls this method again for each sub-option, so the whole subtree exists when the
    // outermost call returns. The recursion ends only at classes without option properties, so an
    // option class must not contain itself, directly or through others.
    for (const QMetaProperty& prop : OptionProperties(metaObject())) {
        if (PropKind(prop) != tkClass)
            continue;
        TraceAll(QStringLiteral("  crear propiedad ") +
                 DoubleQuoted(QString::fromLatin1(prop.name())) + QStringLiteral("..."));
        const QMetaObject* declared = prop.metaType().metaObject();
        if (!IsOptionClass(declared)) {
            TraceAll(QStringLiteral("  ...no se crea porque no hereda de TVexOption."));
            continue;
        }
        const QMetaObject* clase = GetClaseOpcion(declared);
        // GetClaseOpcion can be overridden, so its answer is checked: the pointer is stored as the
        // declared type and the object must therefore descend from it. A rejected property keeps
        // the value the constructor gave it, and the rest of the node is still built.
        if (!clase || !clase->inherits(declared) || !prop.isWritable()) {
            Trace(tlWarning, QStringLiteral("  ...no se puede crear la propiedad ") +
                                 QString::fromLatin1(prop.name()));
            continue;
        }
        TVexOption* sub = Crear(clase);
        // The parent owns the sub-option from here on; the property only refers to it.
        sub->setParent(this);
        SetObjectProp(this, prop, sub);
        TraceAll(QStringLiteral("Clase creada: ") + ClassName(clase));
    }
}

// Ends in delete this, so the caller must not use the node afterwards, and the node must have been
// created on the heap. Saving comes first because it reads the sub-options that LiberarPropiedades
// destroys.
void TVexOption::Liberar() noexcept {
    Trace(tlTrace,
          QStringLiteral("TVexOption.Destroy(") + ClassName(this) + QStringLiteral(")..."));
    if (modificado_) {
        for (int i = 0; i < ficheros_.Count(); ++i) {
            // One try per file, so a file that cannot be written does not keep the others from
            // being saved. An exception leaving this noexcept method would end the program.
            try {
                SaveToFile(ficheros_.ValueFromIndex(i));
            } catch (const std::exception& e) {
                Trace(tlError, QString::fromUtf8(e.what()));
            } catch (...) {
                Trace(tlError, QStringLiteral("TVexOption.Destroy: error desconocido al guardar"));
            }
        }
    }
    LiberarPropiedades();
    Trace(tlTrace, "...TVexOption.Destroy");
    delete this;
}

// Sub-options are released (so that a modified one saves too); array elements are freed.
void TVexOption::LiberarPropiedades() noexcept {
    // Nothing may leave this noexcept method. Liberar goes on to delete the node after a failure
    // here as well.
    try {
        for (const QMetaProperty& prop : OptionProperties(metaObject())) {
            const TTypeKind kind = PropKind(prop);
            if (kind == tkClass) {
                TraceAll(QStringLiteral("  liberar propiedad ") +
                         DoubleQuoted(QString::fromLatin1(prop.name())) +
                         QStringLiteral(" (clase)..."));
                auto* sub = qobject_cast<TVexOption*>(prop.read(this).value<QObject*>());
                if (!sub || !prop.isWritable()) {
                    TraceAll(QStringLiteral("  ...no se libera porque no hereda de TVexOption o "
                                            "porque está nulo."));
                    continue;
                }
                // The property is cleared before the object goes, so it never holds a pointer to a
                // destroyed sub-option. Deleting the sub-option also takes it out of this node's
                // children, so it is not deleted a second time.
                SetObjectProp(this, prop, nullptr);
                sub->Liberar();
            } else if (kind == tkDynArray && ElementType(prop.metaType()).metaObject()) {
                TraceAll(QStringLiteral("  liberar propiedad ") +
                         DoubleQuoted(QString::fromLatin1(prop.name())) +
                         QStringLiteral(" (array dinámico)..."));
                // The pointers are copied out and the property emptied before the first element is
                // destroyed, for the same reason as with a single sub-option.
                const QList<QObject*> items = ReadObjectList(this, prop);
                WriteObjectList(this, prop, {});
                for (int i = 0; i < items.size(); ++i) {
                    TraceAll(QStringLiteral("  ...%1 (%2)...")
                                 .arg(i)
                                 .arg(items[i] ? ClassName(items[i]) : QStringLiteral("nulo")));
                    // Option elements go through Liberar so that modified ones save to their own
                    // files. Other objects are simply deleted, which does nothing for a null
                    // entry.
                    if (auto* option = qobject_cast<TVexOption*>(items[i]))
                        option->Liberar();
                    else
                        delete items[i];
                }
            }
        }
    } catch (...) {
        // What is left is freed with this node's children.
    }
}

const QMetaObject* TVexOption::GetClaseOpcion(const QMetaObject* Clase) const {
    return Clase;
}

QObject* TVexOption::CrearInstancia(const QMetaObject* Clase) const {
    Trace(tlTrace, QStringLiteral("  crear instancia de la clase ") + ClassName(Clase));
    if (IsOptionClass(Clase))
        return Crear(Clase);
    // newInstance matches constructors by their argument types, so a collection item has to be
    // asked for with its TCollection* argument, here null. The result is null when the class
    // offers no matching invokable constructor, and callers check for that.
    if (Clase && Clase->inherits(&TCollectionItem::staticMetaObject))
        return Clase->newInstance(Q_ARG(TCollection*, nullptr));
    return Clase ? Clase->newInstance() : nullptr;
}

QString TVexOption::BeforeLoadProp(const QString&, const QString& Valor) {
    return Valor;
}

QString TVexOption::BeforeSaveProp(const QString&, const QString& Valor) {
    return Valor;
}

bool TVexOption::Excluida(const QString& name) const {
    return propExcluidas_.IndexOf(name) >= 0;
}

void TVexOption::Assign(const QObject* Source) {
    const QString names = ClassName(this) + QStringLiteral(".Assign(") + ClassName(Source);
    // The meta-objects must be identical; a subclass is refused too. This lets the property
    // descriptions of this class read from Source as well as write to this node.
    if (!Source || Source->metaObject() != metaObject()) {
        Trace(tlTrace, QStringLiteral("...inherited ") + names + QLatin1Char(')'));
        RaiseAssignError(Source, this);
    }
    Trace(tlTrace, names + QStringLiteral(")..."));
    for (const QMetaProperty& prop : OptionProperties(metaObject())) {
        TraceAll(QStringLiteral("  copiar propiedad ") +
                 DoubleQuoted(QString::fromLatin1(prop.name())) + QStringLiteral("..."));
        AssignProperty(Source, prop);
    }
    Trace(tlTrace, QStringLiteral("...") + names + QLatin1Char(')'));
}

void TVexOption::AssignProperty(const QObject* Source, const QMetaProperty& prop) {
    const TTypeKind kind = PropKind(prop);
    // For a class-typed property the existing object on this side is kept and filled, so pointers
    // that others hold to it stay valid. Both sides must have an object: a null on either one
    // raises, even when both are null.
    if (IsSimpleKind(kind)) {
        prop.write(this, prop.read(Source));
    } else if (kind == tkClass) {
        QObject* mine = prop.read(this).value<QObject*>();
        const QObject* theirs = prop.read(Source).value<QObject*>();
        if (!mine || !theirs)
            throw Exception(QStringLiteral("Error interno en TVexOption.Assign: no está asignada "
                                           "la subclase de la propiedad ") +
                            QString::fromLatin1(prop.name()) +
                            QStringLiteral(" en origen y/o destino."));
        // The call is virtual and checks the classes again, so a sub-option replaced by a
        // different subclass on one side is refused here.
        if (auto* option = qobject_cast<TVexOption*>(mine))
            option->Assign(theirs);
        else if (auto* collection = qobject_cast<TCollection*>(mine))
            AssignCollection(collection, theirs);
        else
            RaiseAssignError(theirs, mine);
    } else if (kind == tkDynArray) {
        AssignDynArray(Source, prop);
    } else {
        throw Exception(QStringLiteral("Tipo no soportado."));
    }
}

void TVexOption::AssignDynArray(const QObject* Source, const QMetaProperty& prop) {
    const QMetaType element = ElementType(prop.metaType());
    if (TypeKind(element) != tkClass)
        RaiseArrayAssignError(prop, QStringLiteral(" no es de tipo clase, pero ") +
                                        KindName(TypeKind(element)) + QLatin1Char('.'));
    if (!element.metaObject())
        RaiseArrayAssignError(prop,
                              QStringLiteral(" tiene que ser sobre una clase heredada de "
                                             "TPersistent, pero es ") +
                                  QString::fromLatin1(element.name()).remove(QLatin1Char('*')) +
                                  QLatin1Char('.'));
    // Both lists are read before anything changes. The property is written only once every copy
    // has succeeded, so an exception on the way leaves the old array in place.
    const QList<QObject*> old = ReadObjectList(this, prop);
    const QList<QObject*> source = ReadObjectList(Source, prop);
    TraceAll(QStringLiteral("...copiar dynarray ") + QString::fromLatin1(prop.name()) +
             QStringLiteral("...") + QStringLiteral("...de %1 elementos...").arg(source.size()) +
             QStringLiteral("...y del tipo ") + ClassName(element.metaObject()) +
             QStringLiteral("..."));
    // Sized in advance so that empty entries keep their place: a source of {a, null, b} becomes
    // {copy of a, null, copy of b}.
    QList<QObject*> copies(source.size(), nullptr);
    for (int i = 0; i < source.size(); ++i) {
        TraceAll(QStringLiteral("  copiar elemento %1 del array dinámico...").arg(i));
        if (!source[i]) {
            TraceAll(QStringLiteral("  ...no se copia porque está vacío."));
            continue;
        }
        TraceAll(QStringLiteral("  ...el. es de clase ") + ClassName(source[i]) +
                 QStringLiteral("..."));
        // Uses the element's actual class and not the declared one, so an array that mixes
        // subclasses keeps them.
        copies[i] = CrearInstancia(source[i]->metaObject());
        if (!copies[i])
            continue;
        // Parented before Assign, which can throw: the copy then already has an owner and is freed
        // with this node.
        copies[i]->setParent(this);
        if (auto* option = qobject_cast<TVexOption*>(copies[i]))
            option->Assign(source[i]);
        else
            RaiseAssignError(source[i], copies[i]);
    }
    // The old elements are deleted only after the property has stopped referring to them.
    WriteObjectList(this, prop, copies);
    qDeleteAll(old);
}

bool TVexOption::IsEmpty() const {
    Trace(tlTrace, "TVexOption.IsEmpty...");
    // Defaults come from a new node of the same class, sub-options included. The smart pointer
    // deletes it directly, so it never saves. Each nested IsEmpty builds such a node for its own
    // class, which makes the check costly on deep trees.
    const std::unique_ptr<TVexOption> defaults(Crear(metaObject()));
    bool empty = true;
    for (const QMetaProperty& prop : OptionProperties(metaObject())) {
        TraceAll(QStringLiteral("  comprobar propiedad ") +
                 DoubleQuoted(QString::fromLatin1(prop.name())) + QStringLiteral("..."));
        if (!prop.isStored()) {
            TraceAll(QStringLiteral("  ...NO se comprueba porque no lleva el atributo STORED."));
        } else if (Excluida(QString::fromLatin1(prop.name()))) {
            TraceAll(QStringLiteral("  ...NO se comprueba porque se ha excluido."));
        } else if (!PropertyIsEmpty(*defaults, prop)) {
            // One property that differs settles the answer, so the rest are not looked at.
            empty = false;
            break;
        }
    }
    Trace(tlTrace, "...TVexOption.IsEmpty");
    return empty;
}

// True means that the property does not stop the node from counting as empty. That also covers
// what cannot be judged: unsupported kinds, null objects, excluded nodes and objects that are
// neither options nor collections.
bool TVexOption::PropertyIsEmpty(const TVexOption& defaults, const QMetaProperty& prop) const {
    const TTypeKind kind = PropKind(prop);
    if (IsSimpleKind(kind))
        return SamePropValue(this, &defaults, prop.name());
    // Only the length counts: one element makes the array non-empty, even if that element is null
    // or holds nothing but defaults.
    if (kind == tkDynArray)
        return ReadObjectList(this, prop).isEmpty();
    if (kind != tkClass) {
        Trace(tlWarning, QStringLiteral("IsEmpty(") + QString::fromLatin1(prop.name()) +
                             QStringLiteral("): Tipo del campo ") + KindName(kind) +
                             QStringLiteral(" no soportado."));
        return true;
    }
    QObject* sub = prop.read(this).value<QObject*>();
    if (!sub) {
        TraceAll(QStringLiteral("  ...objeto es nulo, no se puede comprobar."));
        return true;
    }
    if (AsExcludedNode(sub)) {
        TraceAll(QStringLiteral("  ...nodo ") + QString::fromLatin1(prop.name()) +
                 QStringLiteral(" excluido..."));
        return true;
    }
    // A nested option is measured against a fresh node of its own class, not against the matching
    // sub-option in defaults.
    if (auto* option = qobject_cast<TVexOption*>(sub))
        return option->IsEmpty();
    if (auto* collection = qobject_cast<TCollection*>(sub))
        return collection->Count() == 0;
    return true;
}

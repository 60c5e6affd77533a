#pragma once

#include "base/stringlist.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

class TXmlNode;

// A node of the options tree. An option class derives from TVexOption; its published
// properties (Q_PROPERTY) are the options and it has a Q_INVOKABLE constructor without
// arguments. Class-typed properties of a TVexOption class are sub-options, created with
// the node and freed with it (their Padre is their QObject parent). The tree loads and
// saves itself as XML by its properties alone: each sub-option is a child element named
// as its property, each simple option an attribute (or a child element, which is kept).
//
// A dynamic array is a QList<T*> property; T is a QObject class (any other class needs its
// pointer declared with Q_DECLARE_METATYPE for the list to be walked).
//
// Lifetime: create with Crear or CreateRaiz (a C++ constructor cannot reach the subclass's
// GetClaseOpcion) and end with Liberar, which saves a modified tree into its remembered
// files before anything is destroyed; deleting a node directly saves nothing.
//
// Every writer of the installation's options file reads it fresh, changes only its own
// nodes and writes it whole (SaveXML does): nobody keeps a document between two writes.
class TVexOption : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE TVexOption();
    ~TVexOption() override;

    // A node of the class with its sub-options. The class is a TVexOption class.
    static TVexOption* Crear(const QMetaObject* clase);
    // A root node; fails when a base class is given that the class does not descend from.
    static TVexOption* CreateRaiz(const QMetaObject* clase, const QString& Nombre,
                                  const QString& NombreApp, const QMetaObject* ClaseBase,
                                  const QString& Extension);
    // Saves into every remembered file when modified, frees the sub-options and this node.
    // Never throws: a failing save is traced as an error.
    void Liberar() noexcept;

    // The class created for a sub-option declared with the class; an application returns a
    // subclass of a section here to put it in the section's place.
    virtual const QMetaObject* GetClaseOpcion(const QMetaObject* Clase) const;
    // A fresh object of the class: an option with its sub-options, or any other class
    // through its invokable default constructor (a collection item without collection).
    virtual QObject* CrearInstancia(const QMetaObject* Clase) const;

    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName);
    virtual void LoadXML(const QString& FileName);
    virtual void SaveXML(const QString& FileName, bool ClaseEntera);
    // Every simple value passes through these after reading and before writing.
    virtual QString BeforeLoadProp(const QString& Nombre, const QString& Valor);
    virtual QString BeforeSaveProp(const QString& Nombre, const QString& Valor);

    // A deep copy from a node of exactly the same class; anything else is refused.
    virtual void Assign(const QObject* Source);
    // True when every checked property holds its default.
    virtual bool IsEmpty() const;

    TVexOption* Padre() const { return qobject_cast<TVexOption*>(parent()); }
    // The object when it is a node excluded from its parent's loads, saves and checks.
    static TVexOption* AsExcludedNode(QObject* obj) {
        auto* option = qobject_cast<TVexOption*>(obj);
        return option && option->NodoExcluido ? option : nullptr;
    }
    bool Modificado() const { return modificado_; }
    void SetModificado(bool Value) { modificado_ = Value; }
    // The last file loaded per extension: ".xml" or Extension = file name.
    TStringList& Ficheros() { return ficheros_; }
    // Properties that loading, saving and IsEmpty skip (sorted, case-insensitive).
    TStringList& PropExcluidas() { return propExcluidas_; }
    const TStringList& PropExcluidas() const { return propExcluidas_; }

    QString NombreRaiz;    // root element of a new file
    QString NombreRaizApp; // root element when the whole class is saved
    QString Extension;     // the application's own options extension, besides ".xml"
    bool GuardarTodo = false;
    const QMetaObject* ClaseBase = nullptr; // whose properties are saved; none: own class
    bool NodoExcluido = false;

    // The file's extension; raises for one this tree does not know.
    QString CheckExtension(const QString& FileName) const;

protected:
    // Loads element E into object O; this node is the one whose LoadXML runs.
    void InternalLoadXML(const TXmlNode& E, QObject* O);
    // Writes object O into element E against the defaults D (none: a fresh instance).
    void InternalSaveVXK(TXmlNode& E, QObject* O, const QObject* D, bool ClaseEntera);

private:
    void CrearSubopciones();
    void LiberarPropiedades() noexcept;
    bool Excluida(const QString& name) const;

    // Loading and saving of the kinds that are not a single text.
    void LoadProperty(const TXmlNode& E, QObject* O, const QMetaProperty& prop,
                      const TXmlNode* found, const QString& value);
    void LoadObject(const TXmlNode* found, QObject* sub, const QString& name);
    void LoadDynArray(const TXmlNode* found, QObject* O, const QMetaProperty& prop);
    void SaveProperty(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop,
                      bool ClaseEntera);
    void SaveSimple(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop);
    void SaveObject(TXmlNode& E, QObject* O, const QObject* D, const QMetaProperty& prop,
                    bool ClaseEntera);
    void SaveDynArray(TXmlNode& E, QObject* O, const QMetaProperty& prop, bool ClaseEntera);
    void AssignProperty(const QObject* Source, const QMetaProperty& prop);
    void AssignDynArray(const QObject* Source, const QMetaProperty& prop);
    bool PropertyIsEmpty(const TVexOption& defaults, const QMetaProperty& prop) const;

    bool modificado_ = false;
    TStringList ficheros_;
    TStringList propExcluidas_;
};

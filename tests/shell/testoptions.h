/*
 * Declares option classes whose properties are mostly public members bound with MEMBER, so code
 * that knows only a meta-object can find, read and write them by name. The option classes have
 * Q_INVOKABLE default constructors, which lets such code create them from the meta-object too.
 * TRaiz points to three of them, and TRaizApp swaps one class for a subclass by answering with
 * another meta-object. TListas holds its children in a collection and in a list of pointers
 * instead.
 */
#pragma once

#include "base/collection.h"
#include "shell/vexoption.h"

#include <QList>
#include <QVariant>

// Option classes with a property of every kind the tree handles.

class TSeccion : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Texto MEMBER Texto)
    Q_PROPERTY(bool Activo MEMBER Activo)
    Q_PROPERTY(short Numero MEMBER Numero)
    Q_PROPERTY(int Entero MEMBER Entero)
    Q_PROPERTY(unsigned Positivo MEMBER Positivo)
    Q_PROPERTY(qint64 Grande MEMBER Grande)
    Q_PROPERTY(QChar Letra MEMBER Letra)
    Q_PROPERTY(TNivel Nivel MEMBER Nivel)
    Q_PROPERTY(TDias Dias READ dias WRITE setDias) // moc takes no MEMBER for flags
    Q_PROPERTY(double Importe MEMBER Importe)
    Q_PROPERTY(QString Contrasena MEMBER Contrasena)
    Q_PROPERTY(QString Calculada MEMBER Calculada STORED false)

public:
    enum TNivel { nvBajo, nvMedio, nvAlto };
    // Puts the key names into the meta-object, so a value can be turned into text and back:
    // nvMedio is 1 and "nvMedio".
    Q_ENUM(TNivel)
    enum TDia { dLunes = 1, dMartes = 2, dMiercoles = 4 };
    // TDias is a set of TDia bits, dLunes with dMiercoles being 5. A new day needs a bit of its
    // own, the next being 8.
    Q_DECLARE_FLAGS(TDias, TDia)
    Q_FLAG(TDias)

    Q_INVOKABLE TSeccion() = default;
    TDias dias() const { return Dias; }
    // Replaces the whole set; days that are not in value are cleared.
    void setDias(TDias value) { Dias = value; }

    QString Texto;
    bool Activo = false;
    short Numero = 0;
    int Entero = 0;
    unsigned Positivo = 0;
    qint64 Grande = 0;
    QChar Letra = QLatin1Char('A');
    TNivel Nivel = nvMedio;
    TDias Dias;
    double Importe = 0;
    QString Contrasena;
    // STORED false leaves the property readable and writable by name; only its isStored() answer
    // differs from that of the others.
    QString Calculada;
};
// Makes dLunes | dMartes give a TDias instead of an int. It has to stand outside the class, after
// TDias is declared.
Q_DECLARE_OPERATORS_FOR_FLAGS(TSeccion::TDias)

// A section an application puts in place of TSeccion.
class TSeccionApp : public TSeccion {
    Q_OBJECT
    Q_PROPERTY(QString Extra MEMBER Extra)

public:
    Q_INVOKABLE TSeccionApp() = default;
    QString Extra;
};

class TItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Nombre MEMBER Nombre)
    Q_PROPERTY(int Valor MEMBER Valor)

public:
    Q_INVOKABLE explicit TItem(TCollection* collection) : TCollectionItem(collection) {}
    // The cast is not checked, so source must be a non-null TItem. CreateItem makes only that
    // type, which keeps this true for items of a TItems.
    void Assign(const TCollectionItem* source) override {
        const auto* from = static_cast<const TItem*>(source);
        Nombre = from->Nombre;
        Valor = from->Valor;
    }
    QString Nombre;
    int Valor = 0;
};

class TItems : public TCollection {
    Q_OBJECT

public:
    explicit TItems(QObject* parent) : TCollection(parent) {}

protected:
    TCollectionItem* CreateItem() override { return new TItem(this); }
};

class TElemento : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Codigo MEMBER Codigo)
    Q_PROPERTY(int Cantidad MEMBER Cantidad)

public:
    Q_INVOKABLE TElemento() = default;
    QString Codigo;
    // Starts at 1, so a Cantidad of 0 can only come from an assignment.
    int Cantidad = 1;
};

class TOtra : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Nivel MEMBER Nivel)

public:
    Q_INVOKABLE TOtra() = default;
    // A string here, while the property of the same name in TSeccion is an enum: a property's kind
    // depends on its class, not on its name alone.
    QString Nivel = QStringLiteral("info");
};

// A collection and a dynamic array.
class TListas : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Titulo MEMBER Titulo)
    Q_PROPERTY(TItems* Lista MEMBER Lista)
    Q_PROPERTY(QList<TElemento*> Elementos MEMBER Elementos)

public:
    // Lista is usable as soon as the object exists, with this object passed as its parent;
    // Elementos starts empty.
    Q_INVOKABLE TListas() : Lista(new TItems(this)) {}
    QString Titulo;
    TItems* Lista;
    QList<TElemento*> Elementos;
};

class TPrivada : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Dato MEMBER Dato)

public:
    Q_INVOKABLE TPrivada() = default;
    QString Dato;
};

class TRaiz : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(TSeccion* SECCION MEMBER SECCION)
    Q_PROPERTY(TOtra* OTRA MEMBER OTRA)
    Q_PROPERTY(TPrivada* PRIVADA MEMBER PRIVADA)

public:
    Q_INVOKABLE TRaiz() = default;
    // The three sections start null and the constructor creates none of them, so they must be
    // filled in before use.
    TSeccion* SECCION = nullptr;
    TOtra* OTRA = nullptr;
    TPrivada* PRIVADA = nullptr;
};

// The application's tree: its SECCION is a TSeccionApp.
class TRaizApp : public TRaiz {
    Q_OBJECT

public:
    Q_INVOKABLE TRaizApp() = default;
    // Compares addresses, as a class has one static meta-object. Only TSeccion itself is
    // exchanged; TOtra, or a subclass of TSeccion, comes back unchanged. The answer must derive
    // from TSeccion, because SECCION is a TSeccion pointer.
    const QMetaObject* GetClaseOpcion(const QMetaObject* Clase) const override {
        return Clase == &TSeccion::staticMetaObject ? &TSeccionApp::staticMetaObject : Clase;
    }
};

// Kinds the tree refuses.
struct TPlano {};
Q_DECLARE_METATYPE(TPlano*)

class TRara : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Antes MEMBER Antes)
    Q_PROPERTY(QVariant Prop MEMBER Prop)

public:
    Q_INVOKABLE TRara() = default;
    QString Antes;
    // The declared type says nothing about the value held. Antes is declared first, so a walk in
    // property order meets an ordinary string before this one.
    QVariant Prop;
};

class TArrayEnteros : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QList<int> Numeros MEMBER Numeros)

public:
    Q_INVOKABLE TArrayEnteros() = default;
    QList<int> Numeros;
};

class TArrayPlanos : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QList<TPlano*> Planos MEMBER Planos)

public:
    Q_INVOKABLE TArrayPlanos() = default;
    // The elements are pointers, as in TListas, but TPlano is no QObject and has no meta-object to
    // walk.
    QList<TPlano*> Planos;
};

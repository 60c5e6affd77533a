#pragma once

#include "base/collection.h"

#include <QChar>
#include <QString>

class TVexInstalaciones;

// One installation: a company database the program can work with. Its text form is
// Clave, BaseDeDatos and Nombre joined with Separador, a part quoted with Comilla when it
// holds the separator or the quote; a text of one token is a database alone, whose key and
// name come from a file name "qdz<key>.<ext>".
class TVexInstalacion : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)

public:
    // Takes the list's field separator inside a TVexInstalaciones, else "|".
    Q_INVOKABLE explicit TVexInstalacion(TCollection* collection);

    QString Clave;
    QString BaseDeDatos;
    QString Nombre;

    QString Separador() const { return separador_; }
    // A separator equal to the quote switches the quote to the other kind.
    void SetSeparador(const QString& value);
    QChar Comilla() const { return comilla_; }
    void SetComilla(QChar value) { comilla_ = value; }

    QString AsString() const;
    // Raises the token reader's error on an unterminated quote.
    void SetAsString(const QString& text);

    // Copies Clave, BaseDeDatos and Nombre from another installation.
    void Assign(const TCollectionItem* source) override;

private:
    void TakeKeyFromDatabase();

    QString separador_ = QStringLiteral("|");
    QChar comilla_ = QLatin1Char('"');
};

// A key names the installation's folder inside the user's private configuration folder,
// and the list may come from a shared file: only one plain folder name is taken. Raises
// "Clave de instalación no válida: " + the key for anything else.
void ComprobarClaveInstalacion(const QString& clave);

// The list of installations, kept in the options as one text: the entries' texts joined
// with SeparadorEntradas, an entry quoted when it holds the separator or the quote.
class TVexInstalaciones : public TCollection {
    Q_OBJECT
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)

public:
    Q_INVOKABLE explicit TVexInstalaciones(QObject* parent = nullptr);
    TVexInstalaciones(QChar separadorEntradas, QChar separadorCampos, QObject* parent = nullptr);

    QString SeparadorEntradas() const { return separadorEntradas_; }
    void SetSeparadorEntradas(const QString& value);
    QString SeparadorCampos() const { return separadorCampos_; }
    void SetSeparadorCampos(const QString& value);
    QChar Comilla() const { return comilla_; }
    void SetComilla(QChar value) { comilla_ = value; }

    TVexInstalacion* Items(int index) const;
    // Copies the entry into the one at that index.
    void SetItems(int index, const TVexInstalacion* value);
    TVexInstalacion* Add();
    // The first entry whose key is exactly this one; none otherwise.
    TVexInstalacion* BuscarClave(const QString& clave) const;

    QString AsString() const;
    // Empties the list first; an unterminated quote raises and keeps the entries before it.
    void SetAsString(const QString& text);

protected:
    TCollectionItem* CreateItem() override;

private:
    QString separadorEntradas_ = QStringLiteral(";");
    QString separadorCampos_ = QStringLiteral("|");
    QChar comilla_ = QLatin1Char('"');
};

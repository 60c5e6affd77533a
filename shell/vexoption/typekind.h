#pragma once

#include <QMetaProperty>
#include <QMetaType>
#include <QString>

// The kinds of published property the options tree tells apart, named in messages and
// traces as the run-time type information names them.
enum TTypeKind {
    tkUnknown,
    tkInteger, // int, short, unsigned
    tkWChar,   // QChar
    tkEnumeration,
    tkFloat,   // double, float
    tkSet,     // Q_FLAG
    tkClass,   // pointer to a QObject class
    tkMethod,  // registered event type
    tkAString, // QString
    tkVariant,
    tkInt64,
    tkBool,
    tkDynArray // QList<T*> (or of anything else, refused where it is used)
};

TTypeKind PropKind(const QMetaProperty& prop);
TTypeKind TypeKind(QMetaType type);
QString KindName(TTypeKind kind);

// Kinds held as a single text in the file.
bool IsSimpleKind(TTypeKind kind);

// A dynamic array's element type; an invalid type when the list cannot be walked.
QMetaType ElementType(QMetaType listType);

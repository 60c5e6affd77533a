#pragma once

#include "base/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

#include <ibase.h>

class TIBSQL;
class TIBSQLDA;
class TStream;

// Firebird 3 types that ibase.h of older clients may lack.
#ifndef SQL_BOOLEAN
#define SQL_BOOLEAN 32764
#endif
#ifndef SQL_NULL
#define SQL_NULL 32766
#endif

// One parameter or result column of a prepared statement: typed access to the value in
// its XSQLVAR entry. Readers convert from whatever type the server described (a null
// value reads as 0, "", false or a Null variant); writers set the entry's type to the one
// they write and the server converts. A writer sets every variable of the area that has
// this one's name, so a parameter used twice in a statement is set in both places.
//
// Text crosses the connection's code page: read text is decoded, written text is encoded
// and a character the code page cannot hold raises EConvertError naming it. Columns and
// blobs of character set OCTETS and binary blobs pass their bytes one to one (Latin-1),
// untrimmed. Currency values are doubles holding at most four decimals.
class TIBSQLVAR {
public:
    TIBSQLVAR(TIBSQLDA* parent, int index);
    TIBSQLVAR(const TIBSQLVAR&) = delete;
    TIBSQLVAR& operator=(const TIBSQLVAR&) = delete;

    // Readers; the conversions that make no sense raise ibeInvalidDataConversion.
    QString GetAsString() const;
    QVariant GetAsVariant() const;
    qint32 GetAsLong() const; // a value outside 32 bits raises
    qint64 GetAsInt64() const;
    double GetAsDouble() const;
    double GetAsCurrency() const;
    TDateTime GetAsDateTime() const;
    bool GetAsBoolean() const;
    ISC_QUAD GetAsQuad() const;
    const void* GetAsPointer() const; // the data buffer, null when the value is null
    bool GetIsNull() const;
    bool GetIsNullable() const;
    int GetSQLType() const; // without the nullable bit
    XSQLVAR* GetXSQLVAR() const { return entry_; }
    const QString& Name() const { return name_; }
    int Index() const { return index_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // The blob this variable names, read whole into the stream.
    void SaveToStream(TStream& stream) const;

    QString AsString() const { return GetAsString(); }
    QVariant AsVariant() const { return GetAsVariant(); }
    qint32 AsLong() const { return GetAsLong(); }
    qint64 AsInt64() const { return GetAsInt64(); }
    double AsDouble() const { return GetAsDouble(); }
    double AsCurrency() const { return GetAsCurrency(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    bool IsNull() const { return GetIsNull(); }
    bool IsNullable() const { return GetIsNullable(); }
    int SQLType() const { return GetSQLType(); }

    // Writers.
    void SetAsLong(qint32 value);
    void SetAsShort(qint16 value);
    void SetAsInt64(qint64 value);
    void SetAsDouble(double value);
    void SetAsCurrency(double value); // four decimals, rounded half away from zero
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    // Text; an empty text makes a non-text parameter null. Longer than 32767 bytes raises.
    void SetAsString(const QString& value);
    void SetAsVariant(const QVariant& value);
    // Copies as many bytes as the entry holds now; null on a nullable variable sets null.
    void SetAsPointer(const void* value);
    void SetAsQuad(const ISC_QUAD& value); // blobs and arrays only
    // Writes the stream (from its start) as a new blob and stores its identifier.
    void LoadFromStream(TStream& stream);
    void SetIsNull(bool isNull);
    void SetIsNullable(bool isNullable);
    void Clear() { SetIsNull(true); }

private:
    friend class TIBSQLDA;

    // Points the variable at its entry (after the area moved) and the entry at its buffers.
    void Attach(XSQLVAR* entry);
    void SetName(const QString& name, int index);
    // The data and indicator buffers the describe step calls for.
    void AllocateBuffers();
    void SetNullableBuffer(bool nullable);

    // Every variable sharing this one's name (only this one when it has none).
    std::vector<TIBSQLVAR*> SameNamed() const;
    // Writes one value into every same-named variable: type (keeping the nullable bit),
    // scale, length and bytes; makes them not null and modified.
    void WriteValue(short sqlType, short scale, const void* bytes, qsizetype length);
    void WriteText(const QByteArray& bytes);

    template <class T> T Read() const;
    short Scale() const { return entry_->sqlscale; }
    qint64 IntegerValue() const;
    double FloatValue() const;
    double CurrencyOrDouble() const;
    QByteArray TextBytes() const;
    QByteArray BlobBytes() const;
    // Text across the connection's code page; binary values byte for byte.
    QString TextFromBytes(const QByteArray& bytes) const;
    QByteArray BytesFromText(const QString& text) const;
    bool IsOctets() const;
    bool IsTextBlob() const;
    bool IsBinary() const; // an OCTETS column or a binary blob
    int Dialect() const;

    TIBSQLDA* parent_;
    int index_;
    bool modified_ = false;
    QString name_;
    XSQLVAR* entry_ = nullptr;
    QByteArray data_;
    ISC_SHORT indicator_ = 0;
};

// A statement's parameter or result area: the client's XSQLDA (laid out and sized as
// ibase.h declares it) and one TIBSQLVAR per entry, each owning its value buffers. The
// statement owns both of its areas; the area never outlives it.
class TIBSQLDA {
public:
    explicit TIBSQLDA(TIBSQL* statement);
    ~TIBSQLDA();
    TIBSQLDA(const TIBSQLDA&) = delete;
    TIBSQLDA& operator=(const TIBSQLDA&) = delete;

    TIBSQL* Statement() const { return statement_; }
    int Count() const { return count_; }
    // Forgets the names; grows the area when needed (it never shrinks) and sets the
    // entries allocated and in use. 0 only forgets the names and the relation name.
    void SetCount(int count);
    // The variable at the index takes the name (unquoted as an identifier).
    void AddName(const QString& name, int index);
    // Raises ibeXSQLDAIndexOutOfRange outside 0 .. Count() - 1.
    TIBSQLVAR* GetXSQLVAR(int index) const;
    TIBSQLVAR* Vars(int index) const { return GetXSQLVAR(index); }
    TIBSQLVAR* operator[](int index) const { return GetXSQLVAR(index); }
    // Exact search of the unquoted name; null when absent.
    TIBSQLVAR* VarByName(const QString& name) const;
    // As VarByName; absent raises ibeFieldNotFound.
    TIBSQLVAR* ByName(const QString& name) const;
    const QStringList& Names() const { return names_; }
    // The area to hand to the client; null while it has no entries in use.
    XSQLDA* AsXSQLDA() const;
    const QString& UniqueRelationName() const { return uniqueRelationName_; }
    // After every describe: the relation name, unique result names, value buffers.
    void Initialize();

private:
    // The XSQLDA block: a header followed by its entries, zero-filled when it grows.
    class Block {
    public:
        XSQLDA* Get() const { return reinterpret_cast<XSQLDA*>(bytes_.get()); }
        int Capacity() const { return capacity_; }
        void Grow(int entries);

    private:
        std::unique_ptr<std::max_align_t[]> bytes_;
        int capacity_ = 0;
    };

    void FindUniqueRelationName();
    void MakeUniqueNames();
    QByteArray UniqueAlias(const QByteArray& alias) const;
    QString Normalize(const QString& name) const;

    TIBSQL* statement_;
    int count_ = 0;
    QStringList names_;
    Block area_;
    std::vector<std::unique_ptr<TIBSQLVAR>> vars_;
    QString uniqueRelationName_;
};

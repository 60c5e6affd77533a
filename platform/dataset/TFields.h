#pragma once

#include "platform/dataset/TField.h"

#include <QByteArray>
#include <QDateTime>

#include <limits>

class TStream;

// The standard field classes. Native values (what Value() holds when not Null):
//   string, memo                   QString
//   small integer, integer, word   int
//   large integer                  qlonglong
//   boolean                        bool
//   float, currency, BCD           double
//   date, time, date-time          QDateTime, naive wall-clock time with Qt::UTC
//                                  (date: at midnight; time: on 1899-12-30)
//   blob, graphic, bytes           QByteArray

class TStringField : public TField {
    Q_OBJECT
    Q_PROPERTY(bool FixedChar READ FixedChar WRITE SetFixedChar)

public:
    Q_INVOKABLE explicit TStringField(QObject* owner = nullptr);

    bool FixedChar() const { return fixedChar_; }
    void SetFixedChar(bool on) { fixedChar_ = on; }
    int DataSize() const override { return Size() + 1; }

    void SetAsString(const QString& text) override;
    void SetAsLargeInt(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(TDateTime value) override;

protected:
    // Text longer than Size (when set) is cut to Size characters.
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    qint64 GetAsLargeInt() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    TDateTime GetAsDateTime() const override;
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }

private:
    bool fixedChar_ = false;
};

// Numbers: right aligned; DisplayFormat and EditFormat are FormatFloat masks.
class TNumericField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QString EditFormat READ EditFormat WRITE SetEditFormat)

public:
    Q_INVOKABLE explicit TNumericField(QObject* owner = nullptr);

    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    const QString& EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString& format);

protected:
    // The mask for the kind of text asked for, or empty.
    QString FormatFor(bool displayText) const;

private:
    QString displayFormat_;
    QString editFormat_;
};

// Whole numbers within [MinValue, MaxValue] (both 0: the class's own range).
class TIntegralField : public TNumericField {
    Q_OBJECT
    Q_PROPERTY(qint64 MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(qint64 MaxValue READ MaxValue WRITE SetMaxValue)

public:
    Q_INVOKABLE explicit TIntegralField(QObject* owner = nullptr);

    qint64 MinValue() const { return minValue_; }
    void SetMinValue(qint64 v) { minValue_ = v; }
    qint64 MaxValue() const { return maxValue_; }
    void SetMaxValue(qint64 v) { maxValue_ = v; }
    bool IsValidChar(QChar c) const override;

    void SetAsString(const QString& text) override;
    void SetAsLargeInt(qint64 value) override;
    void SetAsFloat(double value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    qint64 GetAsLargeInt() const override;
    double GetAsFloat() const override;
    QString GetText(bool displayText) const override;
    // The class's own bounds and the QVariant it stores.
    void SetRange(qint64 lo, qint64 hi) {
        rangeLo_ = lo;
        rangeHi_ = hi;
    }
    virtual QVariant Native(qint64 value) const { return QVariant(static_cast<int>(value)); }

private:
    qint64 CheckRange(qint64 value) const;
    [[noreturn]] void RangeError(const QString& valueText) const;
    qint64 Lo() const;
    qint64 Hi() const;

    qint64 minValue_ = 0;
    qint64 maxValue_ = 0;
    qint64 rangeLo_ = std::numeric_limits<int>::min();
    qint64 rangeHi_ = std::numeric_limits<int>::max();
};

class TIntegerField : public TIntegralField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIntegerField(QObject* owner = nullptr);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 11; }
};

class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSmallintField(QObject* owner = nullptr);
    int DataSize() const override { return 2; }

protected:
    int DefaultDisplayWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWordField(QObject* owner = nullptr);
    int DataSize() const override { return 2; }

protected:
    int DefaultDisplayWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAutoIncField(QObject* owner = nullptr);
};

class TLargeintField : public TIntegralField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLargeintField(QObject* owner = nullptr);
    int DataSize() const override { return 8; }

protected:
    QVariant Native(qint64 value) const override { return QVariant(qlonglong(value)); }
    int DefaultDisplayWidth() const override { return 15; }
};

// Floating-point numbers: float, currency and BCD share this. Currency displays two
// decimals with thousands separators; MinValue/MaxValue check only when one is not 0.
class TDecimalField : public TNumericField {
    Q_OBJECT
    Q_PROPERTY(bool Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)

public:
    Q_INVOKABLE explicit TDecimalField(QObject* owner = nullptr);

    bool Currency() const { return currency_; }
    void SetCurrency(bool on);
    int Precision() const { return precision_; }
    void SetPrecision(int p) { precision_ = p; }
    double MinValue() const { return minValue_; }
    void SetMinValue(double v) { minValue_ = v; }
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double v) { maxValue_ = v; }
    bool IsValidChar(QChar c) const override;
    int DataSize() const override { return 8; }

    void SetAsString(const QString& text) override;
    void SetAsLargeInt(qint64 value) override { SetAsFloat(static_cast<double>(value)); }
    void SetAsFloat(double value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    qint64 GetAsLargeInt() const override;
    double GetAsFloat() const override;
    QString GetText(bool displayText) const override;
    void InitFromDef(const TFieldDef& def) override;

private:
    double CheckRange(double value) const;

    bool currency_ = false;
    int precision_ = 15;
    double minValue_ = 0;
    double maxValue_ = 0;
};

class TFloatField : public TDecimalField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFloatField(QObject* owner = nullptr);
};

class TCurrencyField : public TFloatField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCurrencyField(QObject* owner = nullptr);
};

// Exact decimals as the database keeps them; the value travels as a double (Size is the
// scale, 4 at creation).
class TBCDField : public TDecimalField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBCDField(QObject* owner = nullptr);
};

class TBooleanField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayValues READ DisplayValues WRITE SetDisplayValues)

public:
    Q_INVOKABLE explicit TBooleanField(QObject* owner = nullptr);

    // "True;False": the texts of the two values.
    const QString& DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString& values);
    int DataSize() const override { return 2; }

    void SetAsString(const QString& text) override;
    void SetAsBoolean(bool value) override { SetData(QVariant(value)); }

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    bool GetAsBoolean() const override;
    int DefaultDisplayWidth() const override { return 5; }

private:
    bool TextToBool(const QString& text) const;

    QString displayValues_ = QStringLiteral("True;False");
    QString trueText_ = QStringLiteral("True");
    QString falseText_ = QStringLiteral("False");
};

class TDateTimeField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)

public:
    Q_INVOKABLE explicit TDateTimeField(QObject* owner = nullptr);

    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    int DataSize() const override { return 8; }

    void SetAsString(const QString& text) override;
    void SetAsFloat(double value) override { SetAsDateTime(value); }
    void SetAsDateTime(TDateTime value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override { return GetText(false); }
    double GetAsFloat() const override { return GetAsDateTime(); }
    TDateTime GetAsDateTime() const override;
    QString GetText(bool displayText) const override;
    int DefaultDisplayWidth() const override { return 18; }
    // The part of a date-time this class keeps, and its default text and parser.
    virtual QDateTime Keep(const QDateTime& dt) const { return dt; }
    virtual QString DefaultText(TDateTime dt) const;
    virtual TDateTime ParseText(const QString& text) const;

private:
    QString displayFormat_;
};

class TDateField : public TDateTimeField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDateField(QObject* owner = nullptr);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QDateTime Keep(const QDateTime& dt) const override;
    QString DefaultText(TDateTime dt) const override;
    TDateTime ParseText(const QString& text) const override;
};

// What a date field keeps of a date-time, and how it reads a typed date (a date typed with
// a time keeps the date); shared by every class that holds dates only.
QDateTime DateOnly(const QDateTime& dt);
TDateTime ParseDateText(const QString& text);

class TTimeField : public TDateTimeField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTimeField(QObject* owner = nullptr);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QDateTime Keep(const QDateTime& dt) const override;
    QString DefaultText(TDateTime dt) const override;
    TDateTime ParseText(const QString& text) const override;
};

// Binary large objects. As text, one character per byte (Latin-1), so bytes round-trip.
// Modified is set by every write and cleared by the caller that saves the blob.
class TBlobField : public TField {
    Q_OBJECT
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    Q_INVOKABLE explicit TBlobField(QObject* owner = nullptr);

    bool IsBlob() const override { return true; }
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    int BlobSize() const { return static_cast<int>(AsBytes().size()); }

    void LoadFromStream(TStream& stream); // the whole stream from its start
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    void SetAsVariant(const QVariant& value) override;
    void SetAsString(const QString& text) override;
    void SetAsBytes(const QByteArray& value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    QByteArray GetAsBytes() const override;
    QString GetText(bool displayText) const override;

private:
    bool modified_ = false;
};

// Long text. Bytes (streams, files, AsBytes) are encoded in CodePage (0: UTF-8).
class TMemoField : public TBlobField {
    Q_OBJECT
    Q_PROPERTY(int CodePage READ CodePage WRITE SetCodePage)

public:
    Q_INVOKABLE explicit TMemoField(QObject* owner = nullptr);

    int CodePage() const { return codePage_; }
    void SetCodePage(int codePage) { codePage_ = codePage; }

    void SetAsString(const QString& text) override;
    void SetAsBytes(const QByteArray& value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QString GetAsString() const override;
    QByteArray GetAsBytes() const override;
    QString GetText(bool displayText) const override {
        Q_UNUSED(displayText);
        return GetAsString();
    }
    void InitFromDef(const TFieldDef& def) override;

private:
    quint16 TextCodePage() const; // CodePage, or UTF-8 for 0

    int codePage_ = 0;
};

class TGraphicField : public TBlobField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGraphicField(QObject* owner = nullptr);
};

// Fixed and variable binary columns of a declared Size.
class TBytesField : public TField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBytesField(QObject* owner = nullptr);
    int DataSize() const override { return Size(); }
    void SetAsBytes(const QByteArray& value) override { SetAsVariant(value); }
    void SetAsString(const QString& text) override { SetAsVariant(text.toLatin1()); }

protected:
    QVariant CoerceValue(const QVariant& value) const override;
    QByteArray GetAsBytes() const override;
    QString GetAsString() const override { return QString::fromLatin1(GetAsBytes()); }
};

class TVarBytesField : public TBytesField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVarBytesField(QObject* owner = nullptr);
};

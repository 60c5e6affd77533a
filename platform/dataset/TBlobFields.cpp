/*
 * Implements the fields that hold bytes or long text. Blob and bytes fields coerce values to a
 * byte array, memo fields to text, which they convert from and to bytes in the field's code page.
 * File and stream loading go through SetAsBytes, and the blob and memo setters all end in
 * SetAsVariant, where the modified flag is set.
 */
#include "base/codepages.h"
#include "base/streams.h"
#include "base/variants.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TFields.h"

namespace {
// A value as bytes: byte arrays as they are, anything else as Latin-1 text.
QByteArray ToBytes(const QVariant& value) {
    // Latin-1 maps each character up to U+00FF to one byte; characters above that do not survive.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                   : VarToStr(value).toLatin1();
}

QByteArray StoredBytes(const QVariant& value) {
    // A null value reads as empty bytes, so callers that must tell null from an empty blob need
    // IsNull.
    return VarIsClear(value) ? QByteArray() : value.toByteArray();
}
} // namespace

TBlobField::TBlobField(QObject* owner) : TField(owner) {
    SetDataType(ftBlob);
}

void TBlobField::LoadFromStream(TStream& stream) {
    // Rewinds first, so the whole stream is loaded wherever the caller left its position.
    // SaveToStream does not rewind its target.
    stream.SetPosition(0);
    SetAsBytes(stream.ReadRemaining());
}

void TBlobField::SaveToStream(TStream& stream) const {
    stream.WriteBytes(GetAsBytes());
}

void TBlobField::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TBlobField::SaveToFile(const QString& fileName) const {
    TFileStream file(fileName, TFileMode::fmCreate);
    SaveToStream(file);
}

void TBlobField::SetAsVariant(const QVariant& value) {
    TField::SetAsVariant(value);
    // Set after the base call, so an assignment that throws leaves the flag as it was.
    modified_ = true;
}

void TBlobField::SetAsString(const QString& text) {
    SetAsVariant(text);
}

void TBlobField::SetAsBytes(const QByteArray& value) {
    SetAsVariant(value);
}

QVariant TBlobField::CoerceValue(const QVariant& value) const {
    return ToBytes(value);
}

QString TBlobField::GetAsString() const {
    // Each byte becomes one character, so any bytes, zeros included, turn back into the same bytes
    // through ToBytes.
    return QString::fromLatin1(GetAsBytes());
}

QByteArray TBlobField::GetAsBytes() const {
    return StoredBytes(GetData());
}

QString TBlobField::GetText(bool displayText) const {
    // Only display text gets the placeholder; the other form must carry the real content.
    if (!displayText)
        return GetAsString();
    return IsNull() ? QString() : QStringLiteral("(BLOB)");
}

TMemoField::TMemoField(QObject* owner) : TBlobField(owner) {
    SetDataType(ftMemo);
}

void TMemoField::SetAsString(const QString& text) {
    SetAsVariant(text);
}

void TMemoField::SetAsBytes(const QByteArray& value) {
    // Decoded here with the same code page that GetAsBytes encodes with; if the two differed,
    // bytes would not come back as they were stored.
    SetAsVariant(DecodeText(value, TextCodePage()));
}

QVariant TMemoField::CoerceValue(const QVariant& value) const {
    if (value.typeId() == QMetaType::QByteArray)
        return DecodeText(value.toByteArray(), TextCodePage());
    return VarToStr(value);
}

QString TMemoField::GetAsString() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QString() : v.toString();
}

QByteArray TMemoField::GetAsBytes() const {
    return EncodeText(GetAsString(), TextCodePage());
}

void TMemoField::InitFromDef(const TFieldDef& def) {
    codePage_ = def.CodePage();
}

quint16 TMemoField::TextCodePage() const {
    // Code page 0 means that none was given, and UTF-8 is used.
    return static_cast<quint16>(codePage_ ? codePage_ : CP_UTF8);
}

TGraphicField::TGraphicField(QObject* owner) : TBlobField(owner) {
    SetDataType(ftGraphic);
}

TBytesField::TBytesField(QObject* owner) : TField(owner) {
    SetDataType(ftBytes);
}

QVariant TBytesField::CoerceValue(const QVariant& value) const {
    QByteArray bytes = ToBytes(value);
    // A size of 0 sets no limit. With size 4, a value of 6 bytes keeps its first 4 and a value of
    // 3 is not padded.
    if (Size() > 0 && bytes.size() > Size())
        bytes.truncate(Size());
    return bytes;
}

QByteArray TBytesField::GetAsBytes() const {
    return StoredBytes(GetData());
}

TVarBytesField::TVarBytesField(QObject* owner) : TBytesField(owner) {
    SetDataType(ftVarBytes);
}

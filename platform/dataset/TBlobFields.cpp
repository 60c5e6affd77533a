#include "base/codepages.h"
#include "base/streams.h"
#include "base/variants.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TFields.h"

TBlobField::TBlobField(QObject* owner) : TField(owner) {
    SetDataType(ftBlob);
}

void TBlobField::LoadFromStream(TStream& stream) {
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
    modified_ = true;
}

void TBlobField::SetAsString(const QString& text) {
    SetAsVariant(text);
}

void TBlobField::SetAsBytes(const QByteArray& value) {
    SetAsVariant(value);
}

QVariant TBlobField::CoerceValue(const QVariant& value) const {
    if (value.typeId() == QMetaType::QByteArray)
        return value;
    return VarToStr(value).toLatin1();
}

QString TBlobField::GetAsString() const {
    return QString::fromLatin1(GetAsBytes());
}

QByteArray TBlobField::GetAsBytes() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QByteArray() : v.toByteArray();
}

QString TBlobField::GetText(bool displayText) const {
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
    SetAsVariant(DecodeText(value, static_cast<quint16>(codePage_ ? codePage_ : CP_UTF8)));
}

QVariant TMemoField::CoerceValue(const QVariant& value) const {
    if (value.typeId() == QMetaType::QByteArray)
        return DecodeText(value.toByteArray(),
                          static_cast<quint16>(codePage_ ? codePage_ : CP_UTF8));
    return VarToStr(value);
}

QString TMemoField::GetAsString() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QString() : v.toString();
}

QByteArray TMemoField::GetAsBytes() const {
    return EncodeText(GetAsString(), static_cast<quint16>(codePage_ ? codePage_ : CP_UTF8));
}

void TMemoField::InitFromDef(const TFieldDef& def) {
    codePage_ = def.CodePage();
}

TGraphicField::TGraphicField(QObject* owner) : TBlobField(owner) {
    SetDataType(ftGraphic);
}

TBytesField::TBytesField(QObject* owner) : TField(owner) {
    SetDataType(ftBytes);
}

QVariant TBytesField::CoerceValue(const QVariant& value) const {
    QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : VarToStr(value).toLatin1();
    if (Size() > 0 && bytes.size() > Size())
        bytes.truncate(Size());
    return bytes;
}

QByteArray TBytesField::GetAsBytes() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QByteArray() : v.toByteArray();
}

TVarBytesField::TVarBytesField(QObject* owner) : TBytesField(owner) {
    SetDataType(ftVarBytes);
}

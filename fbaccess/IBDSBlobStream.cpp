/*
 * Forwards stream calls to the record's blob stream, so position and size live there and not in
 * this object. Write adds the checks and notices that the dataset needs.
 */
#include "fbaccess/IBDSBlobStream.h"

#include "fbaccess/IB.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TFields.h"

TIBDSBlobStream::TIBDSBlobStream(TField* field, TStream* blob, TBlobStreamMode mode)
    : field_(field), blob_(blob) {
    blob_->SetPosition(0);
    if (mode == bmWrite)
        blob_->SetSize(0);
}

qint64 TIBDSBlobStream::Read(void* buffer, qint64 count) {
    return blob_->Read(buffer, count);
}

qint64 TIBDSBlobStream::Write(const void* buffer, qint64 count) {
    // The guarded field pointer turns null once the field is destroyed, so a late write ends in
    // ibeNotEditing.
    TDataSet* dataSet = field_ ? field_->DataSet() : nullptr;
    if (!dataSet || (dataSet->State() != dsEdit && dataSet->State() != dsInsert))
        IBError(ibeNotEditing);
    if (auto* blobField = qobject_cast<TBlobField*>(field_))
        blobField->SetModified(true);
    // The bytes go in before the notice, so a control rereading the field finds them.
    const qint64 written = blob_->Write(buffer, count);
    // The field-change notice marks the record modified and shows the change.
    dataSet->DataEvent(deFieldChange, reinterpret_cast<qintptr>(field_.data()));
    return written;
}

qint64 TIBDSBlobStream::Seek(qint64 offset, TSeekOrigin origin) {
    return blob_->Seek(offset, origin);
}

qint64 TIBDSBlobStream::Size() {
    return blob_->Size();
}

void TIBDSBlobStream::SetSize(qint64 size) {
    blob_->SetSize(size);
}

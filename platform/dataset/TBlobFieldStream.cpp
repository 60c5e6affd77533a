/*
 * Edits a blob field through a copy of its bytes in memory: each permitted change alters the copy
 * first, then Store passes all of it to the field.
 */
#include "platform/dataset/TBlobFieldStream.h"

#include "platform/dataset/DBError.h"
#include "platform/dataset/TField.h"

TBlobFieldStream::TBlobFieldStream(TField* field, TBlobStreamMode mode)
    : TMemoryStream(mode == bmWrite ? QByteArray() : field->AsBytes()), field_(field), mode_(mode) {
    if (mode_ == bmWrite)
        Store(); // writing starts from an empty blob
}

qint64 TBlobFieldStream::Write(const void* buffer, qint64 count) {
    if (mode_ == bmRead)
        DatabaseError(SNotEditing());
    const qint64 written = TMemoryStream::Write(buffer, count);
    Store();
    return written;
}

void TBlobFieldStream::SetSize(qint64 size) {
    if (mode_ == bmRead)
        DatabaseError(SNotEditing());
    TMemoryStream::SetSize(size);
    Store();
}

void TBlobFieldStream::Store() {
    // The QPointer turns null when the field is destroyed; later writes then change only the
    // memory copy.
    if (field_)
        field_->SetAsBytes(Bytes());
}

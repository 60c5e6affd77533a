#pragma once

#include "base/streams.h"
#include "platform/dataset/DBTypes.h"

#include <QPointer>

// The stream a Firebird dataset hands out for a blob or memo field
// (TIBCustomDataSet::CreateBlobStream): a view of the record's own blob stream, which the
// dataset owns and writes to the server when the record is posted. Opening it goes to the
// start; in write mode it also empties the blob. Writing needs the dataset in edit or
// insert state and tells the field and its controls of the change.
class TIBDSBlobStream : public TStream {
public:
    TIBDSBlobStream(TField* field, TStream* blob, TBlobStreamMode mode);

    qint64 Read(void* buffer, qint64 count) override;
    // Raises ibeNotEditing unless the field's dataset is editing or inserting.
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 Size() override;
    void SetSize(qint64 size) override;

private:
    QPointer<TField> field_;
    TStream* blob_;
};

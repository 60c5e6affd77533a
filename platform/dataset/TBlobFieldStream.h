#pragma once

#include "base/streams.h"
#include "platform/dataset/DBTypes.h"

#include <QPointer>

// The engine's default blob stream (TDataSet::CreateBlobStream): a memory stream over a
// blob or memo field's bytes. Reading modes start with the field's bytes; writing modes
// truncate the field at once. Every Write and SetSize stores the whole content in the field at
// once, so a write to a dataset that is not editing fails right there.
class TBlobFieldStream : public TMemoryStream {
public:
    TBlobFieldStream(TField* field, TBlobStreamMode mode);

    qint64 Write(const void* buffer, qint64 count) override;
    void SetSize(qint64 size) override;

private:
    void Store();

    QPointer<TField> field_;
    TBlobStreamMode mode_;
};

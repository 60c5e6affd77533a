#pragma once

#include "platform/dataset/TDataLink.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSource;
class TField;
class TRxColumn;

// A table model over a data link: one row per fetched row of the dataset and, while a record
// is being inserted, that record at CurrentRow() with the stored rows below it one line lower.
// Rows are fetched in steps of kFetchStep when the view asks (canFetchMore/fetchMore). The
// cells of a row are read inside one TRowScope and only the last row read is remembered, so
// the model keeps nothing per row.
class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kFetchStep = 100;

    explicit TDataSetTableModel(QObject* parent = nullptr);
    ~TDataSetTableModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* dataSource);
    TDataLink& Link();
    TDataSet* DataSet() const;
    // The grid's columns (not owned); the model shows them in this order.
    void SetColumns(const QList<TRxColumn*>& columns);
    const QList<TRxColumn*>& Columns() const { return columns_; }
    // Memo and blob cells show their text instead of "(blob)".
    void SetDisplayMemoText(bool on);
    void SetReadOnly(bool on) { readOnly_ = on; }

    // Model rows <-> dataset rows (-1: the record being inserted, or none).
    int DataSetRow(int modelRow) const;
    int ModelRow(int dataSetRow) const;
    // The model row of the dataset's cursor (-1 none).
    int CurrentModelRow() const;
    bool Inserting() const;
    // While the row of a cancelled insert goes: the view's current row moves with it, and
    // that is no choice of the user's to pass to the dataset.
    bool DroppingInsertRow() const { return droppingInsertRow_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Whether the last value written was refused (an error went to the exception hook).
    bool TakeRefused() { return std::exchange(refused_, false); }
    bool Refused() const { return refused_; }

    // The text of a cell as shown (for find, copy and the filter row).
    QString CellText(int modelRow, int column) const;

    // Announces the rows the dataset fetched while its cursor walked, and the indicator's
    // move; a walk notes them and they are announced once, when the event loop comes round
    // or when this is called first.
    void Settle();

signals:
    // The dataset's cursor moved; the view follows without moving it back.
    void CursorMoved();
    // The dataset's fields or layout changed (columns may need rebuilding).
    void LayoutNotice();
    // The dataset opened or closed.
    void ActiveNotice();
    // The dataset's edit state changed.
    void StateNotice();
    // The row indicator (the current row's title) moved or changed its mark.
    void IndicatorChanged();
    // A reset is over, after every receiver of modelReset (the views' selection models
    // clear their current index on it).
    void ResetDone();

private:
    class GridLink;
    friend class GridLink;

    void OnActiveChanged();
    void OnDataSetChanged();
    void OnScrolled();
    void OnRecordChanged(TField* field);
    void OnLayoutChanged();
    void OnEditingChanged();
    // Rows fetched by the dataset and not yet announced.
    bool RowsPending() const;
    // Announces the difference between the shown row count and the dataset's.
    void SyncRows(bool contentChanged = true);
    // Has the row indicator repainted.
    void UpdateIndicator();
    int DataSetRowCount() const;
    void ForgetRow() const;
    void EndReset();
    // Reads the cells of a row into the cache.
    void ReadRow(int modelRow) const;
    QString FieldText(const TRxColumn* column) const;
    bool StoreValue(const QModelIndex& index, const QVariant& value, int role);

    std::unique_ptr<GridLink> link_;
    QList<TRxColumn*> columns_;
    bool displayMemoText_ = false;
    bool readOnly_ = false;
    bool refused_ = false;
    bool settlePending_ = false; // a cursor walk's rows and indicator are still to announce
    int rows_ = 0;               // rows announced to the views
    bool droppingInsertRow_ = false;
    int insertRow_ = -1; // the model row of the record being inserted, when shown
    mutable int cachedRow_ = -1;
    mutable std::vector<QString> cachedTexts_;
    mutable std::vector<QVariant> cachedValues_;
};

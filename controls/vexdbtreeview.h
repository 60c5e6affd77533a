#pragma once

#include "controls/vexhashtable.h"
#include "platform/dataset/DBTypes.h"
#include "platform/dataset/TDataLink.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TField;
class TIBFBDefaultValues;
class TVexDBGrid;
class TIBSQL;
class TVexDBTreeView;

// What one node of the tree knows of its record. The tree's store owns these; the node and
// the hash index only point at them.
class TVexDBTVNodeData : public THashObject {
public:
    QVariant Id;  // the record's identifier (Null until known)
    QVariant Ref; // its parent reference (Null at top level)
    QString Caption;
    TBookmark Bookmark;
    // The node data each child's identifier finds, only while building.
    std::vector<TVexDBTVNodeData*> Children;
    bool HasRecord = true;
    bool Placed = false;
    QVariant Blue;
    QVariant Red;
    QTreeWidgetItem* Node = nullptr; // the node showing it, once placed
};

// The node data of one tree, made in blocks that later rebuilds reuse, so that a rebuild over
// thousands of records allocates next to nothing; emptied at every rebuild and at
// destruction.
class TVexDBTVNodeStore {
public:
    TVexDBTVNodeData* New();
    // Drops what the node data holds; its room is given back by the next Clear.
    void Free(TVexDBTVNodeData* data);
    // Drops what every node data holds, keeping the blocks.
    void Clear();

private:
    static constexpr std::size_t kBlock = 256;
    TVexDBTVNodeData& At(std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }

    std::vector<std::unique_ptr<TVexDBTVNodeData[]>> blocks_;
    std::size_t used_ = 0;
};

// Forwards the data source's notifications to its tree.
class TVexDBTVRecordLink : public TDataLink {
public:
    explicit TVexDBTVRecordLink(TVexDBTreeView* tree) : tree_(tree) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;

private:
    TVexDBTreeView* tree_;
};

// Draws the node colours and tells a committed caption edit from a cancelled one.
class TVexDBTVItemDelegate : public QStyledItemDelegate {
public:
    explicit TVexDBTVItemDelegate(TVexDBTreeView* tree);

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TVexDBTreeView* tree_;
};

// A tree over the records of a dataset: each record is a node whose parent is named by
// RefFieldName or, without it, by the record's own code (levels joined by NodeSeparator).
class TVexDBTreeView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString KeyFieldName READ KeyFieldName WRITE SetKeyFieldName)
    Q_PROPERTY(QString RefFieldName READ RefFieldName WRITE SetRefFieldName)
    Q_PROPERTY(QString LabelFieldName READ LabelFieldName WRITE SetLabelFieldName)
    Q_PROPERTY(QString RedFieldNameValue READ RedFieldNameValue WRITE SetRedFieldNameValue)
    Q_PROPERTY(QString BlueFieldNameValue READ BlueFieldNameValue WRITE SetBlueFieldNameValue)
    Q_PROPERTY(QString NodeSeparator READ NodeSeparator WRITE SetNodeSeparator)
    Q_PROPERTY(bool JoinIdAndLabel READ JoinIdAndLabel WRITE SetJoinIdAndLabel)
    Q_PROPERTY(QString IdAndLabelSeparator READ IdAndLabelSeparator WRITE SetIdAndLabelSeparator)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    // The user's drawing of a node, before the tree's colours; clearing DefaultDraw leaves
    // the option as the handler made it.
    using TTVCustomDrawItemEvent =
        std::function<void(TVexDBTreeView* Sender, QTreeWidgetItem* Node,
                           QStyleOptionViewItem& Option, bool& DefaultDraw)>;
    using TDragOverEvent =
        std::function<void(QObject* Sender, QObject* Source, int X, int Y, bool& Accept)>;
    using TDragDropEvent = std::function<void(QObject* Sender, QObject* Source, int X, int Y)>;

    static const QColor kRedNode;  // RGB(255, 0, 0)
    static const QColor kBlueNode; // RGB(0, 0, 255)

    explicit TVexDBTreeView(QWidget* parent = nullptr);
    ~TVexDBTreeView() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return link_.DataSet(); }
    QString KeyFieldName() const { return keyFieldName_; }
    void SetKeyFieldName(const QString& name) { keyFieldName_ = name; }
    QString RefFieldName() const { return refFieldName_; }
    void SetRefFieldName(const QString& name) { refFieldName_ = name; }
    QString LabelFieldName() const { return labelFieldName_; }
    void SetLabelFieldName(const QString& name) { labelFieldName_ = name; }
    // FIELD=VALUE: nodes whose FIELD holds VALUE are drawn in red (blue). Qt has no themed
    // drawing to switch off, so setting only stores the value.
    QString RedFieldNameValue() const { return redFieldNameValue_; }
    void SetRedFieldNameValue(const QString& value) { redFieldNameValue_ = value; }
    QString BlueFieldNameValue() const { return blueFieldNameValue_; }
    void SetBlueFieldNameValue(const QString& value) { blueFieldNameValue_ = value; }
    QString NodeSeparator() const { return nodeSeparator_; }
    void SetNodeSeparator(const QString& value) { nodeSeparator_ = value; }
    bool JoinIdAndLabel() const { return joinIdAndLabel_; }
    void SetJoinIdAndLabel(bool on) { joinIdAndLabel_ = on; }
    QString IdAndLabelSeparator() const { return idAndLabelSeparator_; }
    void SetIdAndLabelSeparator(const QString& value) { idAndLabelSeparator_ = value; }
    // Read-only: no caption editing, no node inserted (InsertarNodo answers false) and no
    // node moved (MoveNode answers false); choosing a node still moves the dataset.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    TIBFBDefaultValues* DefaultValues() const { return defaultValues_; }
    virtual void SetDefaultValues(const TIBFBDefaultValues* values);

    TTVCustomDrawItemEvent OnCustomDrawItem;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

    TVexDBGrid* GridAsociado() const;
    virtual void SetGridAsociado(TVexDBGrid* grid);
    virtual void PostSiEdita();
    virtual void SincronizarDesdeGrid();

    void RecargarArbol();
    void SeleccionarNodoActual();
    void ActualizarNodo(TField* field);
    bool InsertarNodo(int x, int y, bool asChild, const QVariant& id, const QString& caption);
    // Inserts and posts the record; gives back its identifier and bookmark.
    void InsertarRegistro(QVariant& id, const QVariant& ref, const QString& caption,
                          TBookmark& bookmark);
    bool MoveNode(int x, int y, bool beside);
    qint64 NumeroLibre(qint64 low, qint64 high) const;
    // The code of the parent level: the text before the last NodeSeparator; Null without one.
    QVariant CodigoPadre(const QVariant& id) const;
    // The caption of the current record for the node with that identifier.
    QString TextoNodo(const QVariant& id) const;
    // The typed caption as code and label.
    void SepararTexto(const QString& text, QString& code, QString& label) const;

    static TVexDBTVNodeData* NodeData(const QTreeWidgetItem* node);
    QTreeWidgetItem* ContextNode() const { return contextNode_; }
    bool Busy() const { return busy_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class TVexDBTVRecordLink;
    friend class TVexDBTVItemDelegate;
    class BusyScope;
    class Builder;

    // The reactions to the link, skipped while busy or without key and label columns.
    bool CanReact() const;
    // Whether the dataset has every field the tree reads.
    bool HasTreeFields(const TDataSet* ds) const;
    void LinkActivated();
    void LinkDataSetChanged();
    void LinkScrolled();
    void LinkRecordChanged(TField* field);

    // Drawing and caption editing.
    void DibujarNodo(QTreeWidgetItem* node, QStyleOptionViewItem& option) const;
    void FinEdicionNodo(QTreeWidgetItem* node, const QString& text);
    void FinEdicionNuevoNodo(QTreeWidgetItem* node, TVexDBTVNodeData* data, const QString& text);
    void EdicionCancelada(QTreeWidgetItem* node);
    void NodeChanged(QTreeWidgetItem* node);
    void SincronizarHaciaGrid();
    bool GridMultiSelect() const;
    void UseMultiSelection();

    // Building.
    QVariant ParentReference(const QVariant& id) const; // of the current record
    QString TextoNodo(const QVariant& id, const QString& label) const;
    // The colour columns (null when not set) and their values for the current record.
    struct TColourFields {
        TField* red;
        TField* blue;
    };
    TColourFields ColourFields() const;
    static void ReadColours(TVexDBTVNodeData& data, const TColourFields& fields);
    QTreeWidgetItem* FindCurrentNode() const;
    // mayRebuild false: the select at the end of a rebuild, which never rebuilds again.
    void SeleccionarNodoActual(bool mayRebuild);
    bool SelectNode(QTreeWidgetItem* node);
    void ShowSelected(QTreeWidgetItem* node);

    // Moving and inserting.
    bool ClaveNumerada() const;
    QTreeWidgetItem* NodeAt(int x, int y) const;
    QTreeWidgetItem* InsertReferenceNode(int x, int y) const;
    void GoToInsertAnchor(QTreeWidgetItem* reference, bool asChild);
    void WriteRecordValues(TDataSet* ds, const QVariant& ref, const QString& caption) const;
    void MoveNumbered(QTreeWidgetItem* source, QTreeWidgetItem* target, bool beside,
                      TIBSQL& statement);
    void MoveByReference(QTreeWidgetItem* source, QTreeWidgetItem* target, bool beside);
    void MoveByCode(QTreeWidgetItem* source, QTreeWidgetItem* target, bool beside,
                    TIBSQL& statement, const QString& table);
    void CloseOwner();

    TVexDBTVRecordLink link_;
    TVexDBTVItemDelegate* delegate_;
    QString keyFieldName_;
    QString refFieldName_;
    QString labelFieldName_;
    QString redFieldNameValue_;
    QString blueFieldNameValue_;
    QPointer<TVexDBGrid> grid_;
    QString nodeSeparator_ = QStringLiteral("|");
    bool joinIdAndLabel_ = false;
    QString idAndLabelSeparator_ = QStringLiteral(" - ");
    TIBFBDefaultValues* defaultValues_;
    THashTable index_;
    TVexDBTVNodeStore store_;
    bool busy_ = false;
    bool readOnly_ = false;
    bool justRebuilt_ = false;
    bool lastRebuildBuilt_ = false;
    QTreeWidgetItem* contextNode_ = nullptr;
    // A committed caption edit, handled once its editor has closed.
    QPersistentModelIndex editedIndex_;
    QString editedText_;
    bool editCommitted_ = false;
};

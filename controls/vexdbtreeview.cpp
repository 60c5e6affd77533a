/*
 * Shows the records of a dataset as a tree, where a record's parent is named by a reference field
 * or, without one, by cutting its own code at the last separator. Node data lives in a block store
 * and is found by key text through an index; the tree items only point at it. A rebuild empties
 * items, index and store together, reads the dataset once and then places the nodes. Afterwards
 * the dataset's position and the current node follow each other, and busy_ keeps one direction
 * from setting off the other. Inserts and renames update single nodes where they can, while a move
 * rebuilds the tree.
 */
#include "controls/vexdbtreeview.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "base/variants.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexdbgrid.h"
#include "controls/vexmessages.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/defaultvalues.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/recordhelpers.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/controlfacts.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>

#include <cstring>
#include <memory>

const QColor TVexDBTreeView::kRedNode = QColor(255, 0, 0);
const QColor TVexDBTreeView::kBlueNode = QColor(0, 0, 255);

namespace {

// A type of its own lets NodeData recognise these items before it casts them.
constexpr int kNodeType = QTreeWidgetItem::UserType + 121;

// A tree node pointing at its data in the tree's store.
class TVexDBTVNode : public QTreeWidgetItem {
public:
    explicit TVexDBTVNode(TVexDBTVNodeData* data) : QTreeWidgetItem(kNodeType), data_(data) {
        setText(0, data->Caption);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
                 Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        // Item and data point at each other: the index finds the data by key, and the data leads
        // to the item.
        data->Node = this;
    }
    // The data must outlive the item, since it is written to here; that is why items are deleted
    // before the store is cleared. The back pointer is reset only if it still names this item.
    ~TVexDBTVNode() override {
        if (data_->Node == this)
            data_->Node = nullptr;
    }
    TVexDBTVNodeData* Data() const { return data_; }

private:
    TVexDBTVNodeData* data_;
};

bool InEditState(const TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// The VALUE part of FIELD=VALUE (split at the first "=") and the FIELD part.
QString FieldPart(const QString& fieldNameValue) {
    return fieldNameValue.section(u'=', 0, 0);
}
QString ValuePart(const QString& fieldNameValue) {
    // "A=B=C" gives the value "B=C"; without any "=" the value is empty while FieldPart returns
    // the whole text.
    const qsizetype at = fieldNameValue.indexOf(u'=');
    return at < 0 ? QString() : fieldNameValue.mid(at + 1);
}

// A node does not count as its own descendant, so MoveNode tests for equality separately.
bool IsDescendant(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// The node after the given one among its siblings (top-level nodes included).
QTreeWidgetItem* NextSibling(QTreeWidgetItem* node) {
    if (QTreeWidgetItem* parent = node->parent()) {
        const int at = parent->indexOfChild(node);
        return at + 1 < parent->childCount() ? parent->child(at + 1) : nullptr;
    }
    // A node without a parent must already be in a tree, or treeWidget() is null here.
    QTreeWidget* tree = node->treeWidget();
    const int at = tree->indexOfTopLevelItem(node);
    return at + 1 < tree->topLevelItemCount() ? tree->topLevelItem(at + 1) : nullptr;
}

// The node that follows the subtree of the given one in tree order, walking up until a
// node with a next sibling.
QTreeWidgetItem* NodeAfterSubtree(QTreeWidgetItem* node) {
    // With A holding A1 and A2, and B following A, both A2 and A give B. The children of the given
    // node are passed over.
    for (QTreeWidgetItem* n = node; n; n = n->parent())
        if (QTreeWidgetItem* next = NextSibling(n))
            return next;
    return nullptr;
}

QTreeWidgetItem* LastSibling(QTreeWidgetItem* node) {
    if (QTreeWidgetItem* parent = node->parent())
        return parent->child(parent->childCount() - 1);
    QTreeWidget* tree = node->treeWidget();
    return tree->topLevelItem(tree->topLevelItemCount() - 1);
}

// The roots of a rebuild in the order they were added, each with the node data its key
// finds; a removal only marks the entry, so that removing children of a late parent costs no
// shifting. Entries of the same data are chained, the oldest alive one first; the chains are
// made at the first removal, as a build whose parents come first never removes.
class RootList {
public:
    void Add(const QString& key, const TVexDBTVNodeData* data) {
        keys_.push_back(key);
        data_.push_back(data);
        alive_.push_back(true);
        next_.push_back(kNone);
        // Once the chains exist, later additions must join them, or Remove would not find these
        // entries.
        if (chained_)
            Chain(keys_.size() - 1);
    }
    void Remove(const TVexDBTVNodeData* data) {
        if (!chained_) {
            for (std::size_t i = 0; i < keys_.size(); ++i)
                Chain(i);
            chained_ = true;
        }
        auto it = chains_.find(data);
        if (it == chains_.end())
            return;
        // If one data was added as entries 0 and 3, the first removal marks 0 and makes 3 the head
        // of the chain, the second marks 3 and drops the chain, and a third does nothing.
        alive_[it->first] = false;
        if (next_[it->first] == kNone)
            chains_.erase(it);
        else
            it->first = next_[it->first];
    }
    template <class Fn> void ForEach(Fn&& fn) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (alive_[i])
                fn(keys_[i]);
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    // Keeping the last entry makes appending to a chain a single step; removal only ever takes the
    // first.
    struct Ends {
        std::size_t first;
        std::size_t last;
    };
    void Chain(std::size_t at) {
        auto it = chains_.find(data_[at]);
        if (it == chains_.end()) {
            chains_.insert(data_[at], {at, at});
            return;
        }
        next_[it->last] = at;
        it->last = at;
    }

    std::vector<QString> keys_;
    std::vector<const TVexDBTVNodeData*> data_;
    std::vector<bool> alive_;
    std::vector<std::size_t> next_;
    QHash<const TVexDBTVNodeData*, Ends> chains_;
    bool chained_ = false;
};

} // namespace

// Sets a flag for a scope and gives back its previous value on every way out.
class TVexDBTreeView::BusyScope {
public:
    // With false as value the scope lifts the flag for a while, as RecargarArbol does for its
    // final selection. Nested scopes end in reverse order, each restoring what it found.
    explicit BusyScope(bool& flag, bool value = true) : flag_(flag), previous_(flag) {
        flag_ = value;
    }
    ~BusyScope() { flag_ = previous_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

// --- The node data ---

TVexDBTVNodeData* TVexDBTVNodeStore::New() {
    // A block never moves once allocated, so pointers to node data stay valid while the store
    // grows. Blocks are kept after Clear and filled again from the first.
    if (used_ == blocks_.size() * kBlock)
        blocks_.push_back(std::make_unique<TVexDBTVNodeData[]>(kBlock));
    return &At(used_++);
}

// Puts the entry back to its freshly made state at the same address. The slot is not handed out
// again until Clear resets used_, so freeing a single node costs one slot until the next rebuild.
void TVexDBTVNodeStore::Free(TVexDBTVNodeData* data) {
    // The child list keeps its room: the next build puts much the same children there.
    std::vector<TVexDBTVNodeData*> room = std::move(data->Children);
    room.clear();
    std::destroy_at(data);
    std::construct_at(data);
    data->Children = std::move(room);
}

void TVexDBTVNodeStore::Clear() {
    for (std::size_t i = 0; i < used_; ++i)
        Free(&At(i));
    used_ = 0;
}

// --- The link ---

void TVexDBTVRecordLink::ActiveChanged() {
    tree_->LinkActivated();
}

void TVexDBTVRecordLink::DataSetChanged() {
    tree_->LinkDataSetChanged();
}

void TVexDBTVRecordLink::DataSetScrolled(int distance) {
    // The distance is not needed, because the node is found by the record's key and not by
    // counting rows.
    Q_UNUSED(distance);
    tree_->LinkScrolled();
}

void TVexDBTVRecordLink::RecordChanged(TField* field) {
    tree_->LinkRecordChanged(field);
}

// --- The delegate ---

TVexDBTVItemDelegate::TVexDBTVItemDelegate(TVexDBTreeView* tree)
    : QStyledItemDelegate(tree), tree_(tree) {}

void TVexDBTVItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    Q_UNUSED(model);
    // The tree writes the caption itself once the editor has closed.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Parked here for closeEditor, which takes the three values and clears them. A cancelled
        // edit never passes through setModelData, so editCommitted_ then stays false.
        tree_->editedIndex_ = index;
        tree_->editedText_ = edit->text();
        tree_->editCommitted_ = true;
    }
}

void TVexDBTVItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                           const QModelIndex& index) const {
    // The base fills in the option first; DibujarNodo then overrides its colours.
    QStyledItemDelegate::initStyleOption(option, index);
    Guard(tree_, [&] {
        if (QTreeWidgetItem* node = tree_->itemFromIndex(index))
            tree_->DibujarNodo(node, *option);
    });
}

// --- The tree ---

TVexDBTreeView::TVexDBTreeView(QWidget* parent)
    : QTreeWidget(parent), link_(this), delegate_(new TVexDBTVItemDelegate(this)),
      defaultValues_(new TIBFBDefaultValues(this)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(delegate_);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

TVexDBTreeView::~TVexDBTreeView() {
    // Stays set to the end: clearing the tree changes the current node and the selection, and
    // neither may reach the dataset or the grid any more.
    busy_ = true;
    link_.SetDataSource(nullptr);
    clear();
    index_.Clear();
    store_.Clear();
}

TDataSource* TVexDBTreeView::DataSource() const {
    return link_.DataSource();
}

void TVexDBTreeView::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    // The first TVexDBGrid of the same owner that shows the same source becomes the tree's
    // partner. When there is none, an earlier partner is let go.
    TVexDBGrid* found = nullptr;
    if (source)
        for (QObject* component : OwnedComponents(ComponentOwner(this)))
            if (auto* grid = qobject_cast<TVexDBGrid*>(component);
                grid && grid->DataSource() == source) {
                found = grid;
                break;
            }
    if (found)
        SetGridAsociado(found);
    else
        grid_ = nullptr;
}

void TVexDBTreeView::SetReadOnly(bool on) {
    readOnly_ = on;
    setDragEnabled(!on);
}

bool TVexDBTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // editItem and the edit triggers all arrive at this overload, so a read-only tree never opens
    // an editor.
    return !readOnly_ && QTreeWidget::edit(index, trigger, event);
}

void TVexDBTreeView::SetDefaultValues(const TIBFBDefaultValues* values) {
    defaultValues_->Assign(values);
}

TVexDBGrid* TVexDBTreeView::GridAsociado() const {
    return grid_;
}

bool TVexDBTreeView::GridMultiSelect() const {
    return grid_ && grid_->HasOption(dgMultiSelect);
}

void TVexDBTreeView::SetGridAsociado(TVexDBGrid* grid) {
    grid_ = grid;
    // A grid with multiple selection passes its marked rows on to the tree; with any other grid
    // the tree's selection mode is left as it is.
    if (GridMultiSelect()) {
        UseMultiSelection();
        SincronizarDesdeGrid();
    }
}

void TVexDBTreeView::UseMultiSelection() {
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on a selected node must unselect it, not start editing its caption.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
}

void TVexDBTreeView::PostSiEdita() {
    if (InEditState(DataSet()))
        DataSet()->Post();
}

// --- Reactions to the dataset ---

bool TVexDBTreeView::CanReact() const {
    // Notices are passed over while the tree itself moves or changes the dataset, and until both
    // the key and the label field are named.
    return !busy_ && !keyFieldName_.isEmpty() && !labelFieldName_.isEmpty();
}

// A dataset reopened on other columns leaves the tree empty until its owner names the
// fields again.
bool TVexDBTreeView::HasTreeFields(const TDataSet* ds) const {
    // The reference and colour fields are optional: an empty name is skipped, and only a name that
    // is set must exist in the dataset.
    for (const QString& name : {keyFieldName_, labelFieldName_, refFieldName_,
                                FieldPart(redFieldNameValue_), FieldPart(blueFieldNameValue_)})
        if (!name.isEmpty() && !ds->FindField(name))
            return false;
    return true;
}

void TVexDBTreeView::LinkActivated() {
    // The notice comes for opening and closing alike; only an active link leads to a rebuild.
    if (!CanReact() || !link_.Active())
        return;
    BusyScope busy(busy_);
    RecargarArbol();
}

void TVexDBTreeView::LinkDataSetChanged() {
    if (!CanReact())
        return;
    BusyScope busy(busy_);
    RecargarArbol();
}

void TVexDBTreeView::LinkScrolled() {
    if (!CanReact())
        return;
    // SeleccionarNodoActual sets the busy flag itself.
    SeleccionarNodoActual();
}

void TVexDBTreeView::LinkRecordChanged(TField* field) {
    if (!CanReact())
        return;
    BusyScope busy(busy_);
    ActualizarNodo(field);
}

// --- Texts ---

QVariant TVexDBTreeView::CodigoPadre(const QVariant& id) const {
    // With "." as separator, "1.2.3" gives "1.2", while "1" gives Null and so a top-level node.
    // With an empty separator the result is always Null.
    const QString code = VarToStr(id);
    const qsizetype at = nodeSeparator_.isEmpty() ? -1 : code.lastIndexOf(nodeSeparator_);
    if (at < 0)
        return Null();
    return code.left(at);
}

// Takes the label from the dataset's current record, so the dataset must stand on the record that
// id belongs to.
QString TVexDBTreeView::TextoNodo(const QVariant& id) const {
    return TextoNodo(id, DataSet()->FieldByName(labelFieldName_)->AsString());
}

QString TVexDBTreeView::TextoNodo(const QVariant& id, const QString& label) const {
    if (!joinIdAndLabel_)
        return label;
    // With "." and " - " as separators, the id "1.2.3" and the label "Pumps" give "3 - Pumps", as
    // the parents already show the rest of the code. With a reference field the id is shown whole:
    // "1.2.3 - Pumps".
    QString own = VarToStr(id);
    if (refFieldName_.isEmpty()) {
        const QVariant parent = CodigoPadre(id);
        if (!VarIsNull(parent))
            own = own.mid(VarToStr(parent).size() + nodeSeparator_.size());
    }
    return own + idAndLabelSeparator_ + label;
}

void TVexDBTreeView::SepararTexto(const QString& text, QString& code, QString& label) const {
    code.clear();
    label = text;
    if (!joinIdAndLabel_)
        return;
    if (idAndLabelSeparator_.isEmpty())
        throw Exception(QStringLiteral("If you set JoinIdAndLable to True you have to give a "
                                       "string for field IdAndLabelSeparator"));
    // The first separator counts: "3 - A - B" gives the code "3" and the label "A - B". A text
    // without one is all label, with an empty code.
    const qsizetype at = text.indexOf(idAndLabelSeparator_);
    if (at < 0)
        return;
    code = text.left(at);
    label = text.mid(at + idAndLabelSeparator_.size());
}

QVariant TVexDBTreeView::ParentReference(const QVariant& id) const {
    // With a reference field the answer comes from the current record and id is not looked at, so
    // the caller must have put the dataset on the right record.
    if (!refFieldName_.isEmpty())
        return DataSet()->FieldByName(refFieldName_)->Value();
    return CodigoPadre(id);
}

TVexDBTreeView::TColourFields TVexDBTreeView::ColourFields() const {
    const auto field = [this](const QString& fieldNameValue) {
        // Null stands for a colour that is not set up, and ReadColours then leaves that value of
        // the node data alone.
        return fieldNameValue.isEmpty() ? nullptr
                                        : DataSet()->FieldByName(FieldPart(fieldNameValue));
    };
    return {field(redFieldNameValue_), field(blueFieldNameValue_)};
}

void TVexDBTreeView::ReadColours(TVexDBTVNodeData& data, const TColourFields& fields) {
    if (fields.red)
        data.Red = fields.red->Value();
    if (fields.blue)
        data.Blue = fields.blue->Value();
}

// Gives null for a null item and for an item of another type, so callers use it as their test for
// a usable node.
TVexDBTVNodeData* TVexDBTreeView::NodeData(const QTreeWidgetItem* node) {
    return node && node->type() == kNodeType ? static_cast<const TVexDBTVNode*>(node)->Data()
                                             : nullptr;
}

// --- Building ---

// One rebuild's walk over the dataset and the placing of its nodes. The columns are looked
// up once; a child is remembered by the node data its key finds (the first one added under
// it), so placing needs no search.
class TVexDBTreeView::Builder {
public:
    // Relies on HasTreeFields having been checked, since the columns are fetched by name without a
    // further test. The fields stay the same for the whole walk and follow the dataset's current
    // record.
    explicit Builder(TVexDBTreeView& tree)
        : tree_(tree), ds_(tree.DataSet()), key_(ds_->FieldByName(tree.keyFieldName_)),
          ref_(tree.refFieldName_.isEmpty() ? nullptr : ds_->FieldByName(tree.refFieldName_)),
          label_(ds_->FieldByName(tree.labelFieldName_)), colours_(tree.ColourFields()) {}

    void ReadRecords() {
        for (ds_->First(); !ds_->Eof(); ds_->Next()) {
            ReadRecord();
            // Counted after the record is read, so that IndexedEntry sees 0 at the first one.
            // RecargarArbol later compares this number with the nodes placed.
            ++records_;
        }
    }

    // Places the nodes reached from the roots; the top-level ones in order.
    QList<QTreeWidgetItem*> Place() {
        QList<QTreeWidgetItem*> topLevel;
        // A stack of its own instead of recursion, so that a deep tree does not use up the call
        // stack.
        std::vector<std::pair<TVexDBTVNodeData*, QTreeWidgetItem*>> stack;
        roots_.ForEach([&](const QString& key) {
            stack.emplace_back(Entry(key), nullptr);
            while (!stack.empty()) {
                auto [data, parent] = stack.back();
                stack.pop_back();
                // Data listed twice, as happens with a repeated key, gets only one item.
                if (data->Placed)
                    continue;
                auto* node = new TVexDBTVNode(data);
                data->Placed = true;
                ++placed_;
                if (parent)
                    parent->addChild(node);
                else
                    topLevel.append(node);
                // Pushed from last to first, so that the children come off the stack in the order
                // they were read.
                for (auto it = data->Children.crbegin(); it != data->Children.crend(); ++it)
                    stack.emplace_back(*it, node);
                data->Children.clear();
            }
        });
        return topLevel;
    }

    // The identifiers of the node data never placed, in the index's order.
    QString Unplaced() const {
        QStringList codes;
        for (THashObject* o = tree_.index_.First(); o; o = tree_.index_.Next()) {
            auto* data = static_cast<TVexDBTVNodeData*>(o);
            if (!data->Placed)
                codes.append(VarToStr(data->Id));
        }
        return codes.join(u';');
    }

    int Records() const { return records_; }
    int Placed() const { return placed_; }

private:
    TVexDBTVNodeData* Entry(const QString& key) const {
        auto* data = static_cast<TVexDBTVNodeData*>(tree_.index_.Find(key));
        if (!data)
            throw Exception(
                QStringLiteral("No hash entry for a children to insert. (error interno)"));
        return data;
    }

    // Works whatever the order of the records. Take 2 with parent 1, followed by 1 without a
    // parent: reading 2 makes a placeholder for 1, and lists 2 both as a root and as a child of 1.
    // Reading 1 fills the placeholder, takes 2 off the roots and adds 1, so 1 is the only root
    // left.
    void ReadRecord() {
        QString key;
        QVariant id;
        ReadKey(key, id);
        TVexDBTVNodeData* first = IndexedEntry(key);
        TVexDBTVNodeData* data = first;
        if (data && !data->HasRecord) {
            // A placeholder made for a child seen earlier: its children are no roots now.
            data->HasRecord = true;
            --waiting_;
            for (const TVexDBTVNodeData* child : data->Children)
                roots_.Remove(child);
        } else {
            // If a record with this key was read before, the new data still gets its own index
            // entry, but the lists below go on naming the first one. The new data is therefore
            // never placed, and the count in RecargarArbol shows the duplicate.
            data = tree_.store_.New();
            tree_.index_.Add(key, data, false);
            if (!first)
                first = data;
        }
        // id is moved from here, so the following lines must read data->Id.
        data->Id = std::move(id);
        data->Ref = ref_ ? ref_->Value() : ParentCode(data->Id);
        data->Caption = tree_.TextoNodo(data->Id, label_->AsString());
        data->Bookmark = ds_->GetBookmark();
        ReadColours(*data, colours_);
        if (VarIsNull(data->Ref) || VarIsEmpty(data->Ref)) {
            roots_.Add(key, first);
            return;
        }
        TVexDBTVNodeData* parent = ParentEntry(data->Ref);
        // The child is a root only for as long as its parent has no record. If that record never
        // comes, the child stays at the top level instead of being lost.
        if (!parent->HasRecord)
            roots_.Add(key, first);
        parent->Children.push_back(first);
    }

    // The node data the key finds in the index. While the keys grow and no placeholder
    // waits for its record, a key cannot be there yet, and the search is skipped.
    TVexDBTVNodeData* IndexedEntry(const QString& key) {
        // Keys compare as text: "10" after "9" is smaller and is searched for, which costs time
        // but is still right. A waiting placeholder rules the shortcut out, since its key is in
        // the index without having been read.
        if (waiting_ == 0 && records_ > 0 && maxKey_ < key) {
            maxKey_ = key;
            return nullptr;
        }
        // Has to be kept up after a search too, or a later key could be taken for new although it
        // was read before.
        if (records_ == 0 || maxKey_ < key)
            maxKey_ = key;
        return static_cast<TVexDBTVNodeData*>(tree_.index_.Find(key));
    }

    // The key as text (as AsString gives it) and as value (as Value gives it): a string
    // field whose dataset hands out the text is read once.
    void ReadKey(QString& key, QVariant& id) const {
        if (keyIsString_) {
            switch (ds_->GetFieldTextValue(key_, key)) {
            case TFieldTextRead::Value:
                id = key;
                return;
            // A null key keeps a null id next to its empty text, so it can still be told from an
            // empty string.
            case TFieldTextRead::Null:
                key = QString();
                id = Null();
                return;
            case TFieldTextRead::Unavailable:
                break;
            }
        }
        key = key_->AsString();
        id = key_->Value();
    }

    // CodigoPadre of the identifier; the same text as the previous record's parent code is
    // shared rather than cut again.
    QVariant ParentCode(const QVariant& id) const {
        // With "." as separator, after "1.2.1" the code "1.2.2" is cut at position 3; its left
        // part "1.2" equals the last parent's key, and the stored value is returned. An id that is
        // not a string takes the general way.
        if (lastParent_ && id.typeId() == QMetaType::QString) {
            const auto* code = static_cast<const QString*>(id.constData());
            const qsizetype at =
                tree_.nodeSeparator_.isEmpty() ? -1 : code->lastIndexOf(tree_.nodeSeparator_);
            if (at >= 0 && QStringView(*code).left(at) == lastParentKey_)
                return lastParentRef_;
        }
        return tree_.CodigoPadre(id);
    }

    // The node data the parent reference finds, a placeholder when there is none yet.
    // Records in code order name the same parent in a row: the last one is kept at hand.
    TVexDBTVNodeData* ParentEntry(const QVariant& ref) {
        const QString refKey = VarToStr(ref);
        if (lastParent_ && refKey == lastParentKey_)
            return lastParent_;
        auto* parent = static_cast<TVexDBTVNodeData*>(tree_.index_.Find(refKey));
        if (!parent) {
            // The placeholder gathers children until ReadRecord meets its own record. waiting_
            // counts it, which makes IndexedEntry search for every key in the meantime.
            parent = tree_.store_.New();
            parent->Id = ref;
            parent->HasRecord = false;
            tree_.index_.Add(refKey, parent, false);
            ++waiting_;
        }
        // The three values belong together: ParentCode hands out the reference when the key
        // matches, and this method the data.
        lastParentKey_ = refKey;
        lastParentRef_ = ref;
        lastParent_ = parent;
        return parent;
    }

    TVexDBTreeView& tree_;
    TDataSet* ds_;
    TField* key_;
    TField* ref_;
    TField* label_;
    TColourFields colours_;
    RootList roots_;
    bool keyIsString_ = qobject_cast<const TStringField*>(key_) != nullptr;
    QString lastParentKey_;
    QVariant lastParentRef_;
    TVexDBTVNodeData* lastParent_ = nullptr;
    QString maxKey_;  // the greatest key read
    int waiting_ = 0; // placeholders still without their record
    int records_ = 0;
    int placed_ = 0;
};

void TVexDBTreeView::RecargarArbol() {
    BusyScope busy(busy_);
    setUpdatesEnabled(false);
    const auto endBatch = qScopeGuard([this] { setUpdatesEnabled(true); });
    // clear() deletes the item this may point at. The order that follows is fixed: items first, as
    // their destructors write to the node data, then the index, and last the store that holds the
    // data.
    contextNode_ = nullptr;
    clear();
    index_.Clear();
    store_.Clear();
    lastRebuildBuilt_ = false;
    TDataSet* ds = DataSet();
    // The tree stays empty here, with lastRebuildBuilt_ false to tell the caller. A record being
    // edited rules out a rebuild, because the walk would have to leave it.
    if (!link_.Active() || !ds || ds->IsEmpty() || InEditState(ds) || !HasTreeFields(ds))
        return;
    // Keeps other controls on this dataset from following the walk; the guard makes up for it on
    // every way out, also when a record throws.
    ds->DisableControls();
    const auto enable = qScopeGuard([ds] { ds->EnableControls(); });
    // Taken before the walk, which ends behind the last record.
    const TBookmark position = ds->GetBookmark();
    Builder builder(*this);
    builder.ReadRecords();
    try {
        if (ds->BookmarkValid(position)) {
            ds->GotoBookmark(position);
            // The dataset is where it belongs again, so the next change of node must not move it.
            // NodeChanged clears the flag.
            justRebuilt_ = true;
        }
    } catch (const std::exception&) {
        // The dataset stays after its last record.
    }
    lastRebuildBuilt_ = true;
    addTopLevelItems(builder.Place());
    // Records that form a circle hang from no root and are never reached. If A lies under B and B
    // under A, five records give only three placed nodes, and the message names the codes left
    // over.
    if (builder.Placed() != builder.Records())
        throw Exception(QStringLiteral("Error en la estructura de los datos, posiblemente existe "
                                       "una dependencia cíclica.\r\nCódigos afectados: ") +
                        builder.Unplaced());
    collapseAll();
    // SeleccionarNodoActual returns at once while busy_ is set, so the flag is lifted for this
    // call. Its argument false forbids another rebuild, which could otherwise call itself over and
    // over.
    BusyScope selecting(busy_, false);
    SeleccionarNodoActual(false);
}

QTreeWidgetItem* TVexDBTreeView::FindCurrentNode() const {
    const auto* data = static_cast<TVexDBTVNodeData*>(
        index_.Find(DataSet()->FieldByName(keyFieldName_)->AsString()));
    // Data without an item gives null as well, which callers treat like a key that is not in the
    // tree.
    return data ? data->Node : nullptr;
}

void TVexDBTreeView::ShowSelected(QTreeWidgetItem* node) {
    scrollToItem(node);
    // A multi-selection is the user's: following the dataset only moves the current node.
    if (selectionMode() == QAbstractItemView::MultiSelection)
        selectionModel()->setCurrentIndex(indexFromItem(node), QItemSelectionModel::NoUpdate);
    else
        setCurrentItem(node);
    viewport()->update();
}

void TVexDBTreeView::SeleccionarNodoActual() {
    SeleccionarNodoActual(true);
}

void TVexDBTreeView::SeleccionarNodoActual(bool mayRebuild) {
    TDataSet* ds = DataSet();
    if (busy_ || !link_.Active() || !ds || ds->Eof() || keyFieldName_.isEmpty() ||
        labelFieldName_.isEmpty() || !HasTreeFields(ds))
        return;
    BusyScope busy(busy_);
    QTreeWidgetItem* node = FindCurrentNode();
    // A key the index does not know belongs to a record the tree has not read yet. The tree is
    // rebuilt and searched once more; if nothing was built, the search ends there.
    if (!node && mayRebuild) {
        RecargarArbol();
        if (!lastRebuildBuilt_ || ds->Eof())
            return;
        node = FindCurrentNode();
    }
    if (node)
        ShowSelected(node);
}

void TVexDBTreeView::ActualizarNodo(TField* field) {
    // A named field matters only if the tree shows it or depends on it; without a field the node
    // is always brought up to date.
    if (field) {
        const QString name = field->FieldName();
        const QStringList watched = {keyFieldName_, labelFieldName_, refFieldName_,
                                     FieldPart(redFieldNameValue_), FieldPart(blueFieldNameValue_)};
        if (!std::any_of(watched.begin(), watched.end(), [&](const QString& w) {
                return !w.isEmpty() && w.compare(name, Qt::CaseInsensitive) == 0;
            }))
            return;
    }
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || !HasTreeFields(ds))
        return;
    QTreeWidgetItem* node = currentItem();
    if (!node)
        node = FindCurrentNode();
    TVexDBTVNodeData* data = NodeData(node);
    if (!data)
        return;
    const QVariant ref = ParentReference(ds->FieldByName(keyFieldName_)->Value());
    // Another parent means another place in the tree, which is left to a full rebuild. Null on
    // both sides counts as no change, so top-level nodes do not cause one.
    if (!VarSameValue(ref, data->Ref) && !(VarIsNull(ref) && VarIsNull(data->Ref))) {
        RecargarArbol();
        return;
    }
    ShowSelected(node);
    // The new key is not taken over here: the caption is made from the id the node already has and
    // the label in the dataset.
    data->Caption = TextoNodo(data->Id);
    ReadColours(*data, ColourFields());
    node->setText(0, data->Caption);
}

// --- Following the tree ---

void TVexDBTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    Guard(this, [&] { NodeChanged(itemFromIndex(current)); });
}

void TVexDBTreeView::NodeChanged(QTreeWidgetItem* node) {
    // The flag covers a single change of node, so it is cleared on every way out, including the
    // early return.
    const auto clearFlag = qScopeGuard([this] { justRebuilt_ = false; });
    TVexDBTVNodeData* data = NodeData(node);
    if (justRebuilt_ || busy_ || !link_.Active() || keyFieldName_.isEmpty() ||
        labelFieldName_.isEmpty() || !data)
        return;
    // Keeps the scroll that follows from selecting the node again.
    BusyScope busy(busy_);
    TDataSet* ds = DataSet();
    try {
        // A node still waiting for its record has an empty bookmark; the dataset then stays where
        // it is.
        if (!data->Bookmark.isEmpty() && ds->BookmarkValid(data->Bookmark))
            ds->GotoBookmark(data->Bookmark);
    } catch (...) {
        // A jump that fails suggests that the bookmarks no longer fit the dataset, so the nodes
        // are read anew before the error goes on.
        RecargarArbol();
        throw;
    }
}

void TVexDBTreeView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    QTreeWidget::selectionChanged(selected, deselected);
    Guard(this, [&] { SincronizarHaciaGrid(); });
}

void TVexDBTreeView::SincronizarHaciaGrid() {
    if (!GridMultiSelect() || busy_)
        return;
    BusyScope busy(busy_);
    // The grid's marks are emptied and written anew from the tree's selection.
    // SetCurrentRowSelected works on the record the dataset stands on, so each selected record is
    // visited and the old position restored at the end.
    TBookmarkList& rows = grid_->SelectedRows();
    rows.Clear();
    TDataSet* ds = DataSet();
    if (link_.Active() && ds) {
        ds->DisableControls();
        const auto enable = qScopeGuard([ds] { ds->EnableControls(); });
        const TBookmark position = ds->GetBookmark();
        for (QTreeWidgetItem* node : selectedItems()) {
            const TVexDBTVNodeData* data = NodeData(node);
            if (!data || data->Bookmark.isEmpty() || !ds->BookmarkValid(data->Bookmark))
                continue;
            ds->GotoBookmark(data->Bookmark);
            rows.SetCurrentRowSelected(true);
        }
        if (ds->BookmarkValid(position))
            ds->GotoBookmark(position);
    }
    grid_->viewport()->update();
}

void TVexDBTreeView::SincronizarDesdeGrid() {
    if (!GridMultiSelect())
        return;
    UseMultiSelection();
    const TBookmarkList& rows = grid_->SelectedRows();
    QSet<TBookmark> marked;
    for (int i = 0; i < rows.Count(); ++i)
        marked.insert(rows[i]);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With equal counts, it is enough that each selected node is marked in the grid. If both
    // agree, the selection and the scroll position are left alone.
    const bool differ =
        selected.size() != rows.Count() ||
        std::any_of(selected.begin(), selected.end(), [&](const QTreeWidgetItem* node) {
            const TVexDBTVNodeData* data = NodeData(node);
            return !data || !marked.contains(data->Bookmark);
        });
    if (differ) {
        TDataSet* ds = DataSet();
        if (TraceEnabled(tlTrace))
            for (int i = 0; i < rows.Count(); ++i) {
                const TBookmark& bookmark = rows[i];
                // The trace copies the first 4 bytes of the bookmark, so a shorter one must not
                // get there.
                if (ds && bookmark.size() >= 4 && ds->BookmarkValid(bookmark)) {
                    qint32 word = 0;
                    std::memcpy(&word, bookmark.constData(), sizeof word);
                    Trace(tlTrace, QStringLiteral("DBGrid.SelectedRows[%1]: %2").arg(i).arg(word));
                } else {
                    Trace(tlTrace, QStringLiteral("Bookmark %1 no es válido.").arg(i));
                }
            }
        // Without the flag, clearSelection would pass the empty selection on to the grid and wipe
        // the very marks being copied.
        BusyScope busy(busy_);
        clearSelection();
        QTreeWidgetItem* first = nullptr;
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            const TVexDBTVNodeData* data = NodeData(*it);
            if (!data || !marked.contains(data->Bookmark))
                continue;
            (*it)->setSelected(true);
            Trace(tlTrace, QStringLiteral("SELECCIONADO"));
            if (!first)
                first = *it;
        }
        if (first)
            scrollToItem(first);
    }
    BusyScope busy(busy_);
    // Leaves no current node but keeps the selection, so that the selected rows alone are what the
    // user sees.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// --- Drawing ---

void TVexDBTreeView::DibujarNodo(QTreeWidgetItem* node, QStyleOptionViewItem& option) const {
    bool defaultDraw = true;
    // The handler may change the option itself and set defaultDraw to false, which keeps the red
    // and blue rules from overriding it.
    if (OnCustomDrawItem)
        OnCustomDrawItem(const_cast<TVexDBTreeView*>(this), node, option, defaultDraw);
    const TVexDBTVNodeData* data = NodeData(node);
    if (!defaultDraw || !data)
        return;
    // With "STATE=X", the node turns red when the value read from STATE is exactly "X" as text.
    // Red is tested first and wins if both rules fit.
    if (!redFieldNameValue_.isEmpty() && VarToStr(data->Red) == ValuePart(redFieldNameValue_))
        option.palette.setColor(QPalette::Text, kRedNode);
    else if (!blueFieldNameValue_.isEmpty() &&
             VarToStr(data->Blue) == ValuePart(blueFieldNameValue_))
        option.palette.setColor(QPalette::Text, kBlueNode);
}

// --- Keys, mouse and dragging ---

void TVexDBTreeView::CloseOwner() {
    TForm* form = GetOwnerForm(this);
    if (!form)
        return;
    if (form->IsMDIChild())
        form->Close();
    else
        form->hide();
}

void TVexDBTreeView::keyPressEvent(QKeyEvent* event) {
    Guard(this, [&] {
        // Exactly Ctrl: with Shift held as well, the key goes to the base class.
        const bool ctrl = event->modifiers() == Qt::ControlModifier;
        TDataSet* ds = DataSet();
        switch (event->key()) {
        case Qt::Key_Escape:
            if (InEditState(ds))
                ds->Cancel();
            else
                CloseOwner();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Posted first, so that an error here keeps the window from being accepted or closed.
            PostSiEdita();
            if (auto* window = dynamic_cast<TVexFrameworkWindow*>(GetOwnerForm(this)))
                window->Aceptar();
            else
                CloseOwner();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (ctrl) {
                PostSiEdita();
                const int key = event->key();
                if (key == Qt::Key_Down)
                    NavegarAbajo(this);
                else if (key == Qt::Key_Up)
                    NavegarArriba(this);
                else if (key == Qt::Key_Right)
                    NavegarDerecha(this);
                else
                    NavegarIzquierda(this);
                return;
            }
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (ctrl) {
                PostSiEdita();
                QTreeWidgetItem* node = currentItem();
                QTreeWidgetItem* target = nullptr;
                // Both keys stay among the siblings of the current node. With no current node,
                // Home goes to the first top-level node and End does nothing.
                if (event->key() == Qt::Key_End)
                    target = node ? LastSibling(node) : nullptr;
                else if (node && node->parent())
                    target = node->parent()->child(0);
                else
                    target = topLevelItem(0);
                if (target) {
                    setCurrentItem(target);
                    setFocus();
                    viewport()->update();
                }
                return;
            }
            break;
        default:
            break;
        }
        QTreeWidget::keyPressEvent(event);
    });
}

void TVexDBTreeView::contextMenuEvent(QContextMenuEvent* event) {
    Guard(this, [&] {
        // Remembered before the menu opens, so that a menu command can insert relative to this
        // node by passing x = -1. A click beside the nodes stores null.
        contextNode_ = itemAt(event->pos());
        QTreeWidget::contextMenuEvent(event);
    });
}

void TVexDBTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // Every drag may enter; dragMoveEvent decides for each position.
    Guard(this, [&] { event->acceptProposedAction(); });
}

void TVexDBTreeView::dragMoveEvent(QDragMoveEvent* event) {
    Guard(this, [&] {
        // Without an OnDragOver handler nothing can be dropped on the tree.
        bool accept = false;
        const QPoint at = event->position().toPoint();
        if (OnDragOver)
            OnDragOver(this, event->source(), at.x(), at.y(), accept);
        if (accept)
            event->acceptProposedAction();
        else
            event->ignore();
    });
}

void TVexDBTreeView::dropEvent(QDropEvent* event) {
    // Never the base's drop: items move only when the handler moves their records.
    Guard(this, [&] {
        const QPoint at = event->position().toPoint();
        // If the drop reported a move, the view the drag started from would delete the dragged
        // items afterwards.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (OnDragDrop)
            OnDragDrop(this, event->source(), at.x(), at.y());
    });
}

// --- Inserting ---

bool TVexDBTreeView::ClaveNumerada() const {
    // True when the dataset's CampoInc names the key field and its IncGenerador is 0. Inserting
    // then looks for an anchor record first, and moving gives the node a new number.
    TDataSet* ds = DataSet();
    return ds && !keyFieldName_.isEmpty() &&
           GetStrProp(ds, QStringLiteral("CampoInc")).compare(keyFieldName_, Qt::CaseInsensitive) ==
               0 &&
           GetOrdProp(ds, QStringLiteral("IncGenerador")) == 0;
}

QTreeWidgetItem* TVexDBTreeView::NodeAt(int x, int y) const {
    return itemAt(QPoint(x, y));
}

QTreeWidgetItem* TVexDBTreeView::InsertReferenceNode(int x, int y) const {
    // x doubles as a switch: -2 stands for the current node and -1 for the one under the last
    // context menu; other values are a position in the viewport. Null is a valid answer and leads
    // to a top-level node.
    if (x == -2)
        return currentItem();
    if (x == -1)
        return contextNode_;
    return NodeAt(x, y);
}

// With line-number keys, puts the dataset where the new line is to be numbered: before the
// node that follows the new node's place, else on the reference node's last sibling.
void TVexDBTreeView::GoToInsertAnchor(QTreeWidgetItem* reference, bool asChild) {
    TDataSet* ds = DataSet();
    // Let A hold A1 and A2, with B after A. A node beside A1 becomes the last child of A, so its
    // base is A and its anchor B. As a child of A1 its base is A1 and its anchor A2. Beside a
    // top-level node there is no base, and the last sibling is used.
    QTreeWidgetItem* base = asChild ? reference : (reference ? reference->parent() : nullptr);
    QTreeWidgetItem* anchor = base ? NodeAfterSubtree(base) : nullptr;
    if (const TVexDBTVNodeData* data = NodeData(anchor)) {
        ds->GotoBookmark(data->Bookmark);
        SetPropValue(ds, QStringLiteral("InsercionManual"), true);
    } else if (const TVexDBTVNodeData* last =
                   NodeData(reference ? LastSibling(reference) : nullptr)) {
        ds->GotoBookmark(last->Bookmark);
    }
}

bool TVexDBTreeView::InsertarNodo(int x, int y, bool asChild, const QVariant& id,
                                  const QString& caption) {
    if (readOnly_)
        return false;
    TVexDBTVNodeData data;
    data.Id = Null();
    data.Ref = Null();
    BusyScope busy(busy_);
    QTreeWidgetItem* reference = InsertReferenceNode(x, y);
    // With an id the record is written at once. Without one only an item with a provisional
    // caption appears and its editor opens; FinEdicionNodo writes the record later, or
    // EdicionCancelada removes the item.
    const bool withRecord = !VarIsNull(id) && !VarIsEmpty(id);
    if (!withRecord) {
        data.Caption = QStringLiteral("Cambiar");
        if (ClaveNumerada())
            GoToInsertAnchor(reference, asChild);
    } else {
        data.Id = id;
        if (const TVexDBTVNodeData* ref = NodeData(reference))
            data.Ref = asChild ? ref->Id : ref->Ref;
        // Without a reference field the code has to carry its parent: under "1.2" with "." as
        // separator, the id "7" becomes "1.2.7".
        if (refFieldName_.isEmpty() && !VarIsNull(data.Ref))
            data.Id = VarToStr(data.Ref) + nodeSeparator_ + VarToStr(id);
        // Fills in the bookmark and may replace the id by the one the dataset ended up with. It
        // also leaves the dataset on the new record, from which TextoNodo then reads the label.
        InsertarRegistro(data.Id, data.Ref, caption, data.Bookmark);
        data.Caption = TextoNodo(data.Id);
    }
    // Stored only now, so that a failed insert leaves neither data nor item behind.
    TVexDBTVNodeData* stored = store_.New();
    *stored = std::move(data);
    // A node without a record has no key yet; FinEdicionNuevoNodo adds it to the index later.
    if (withRecord)
        index_.Add(VarToStr(stored->Id), stored, false);
    auto* node = new TVexDBTVNode(stored);
    if (reference && asChild)
        reference->addChild(node);
    else if (reference && reference->parent())
        reference->parent()->addChild(node);
    else
        addTopLevelItem(node);
    ShowSelected(node);
    setFocus();
    if (VarIsNull(NodeData(node)->Id))
        editItem(node, 0);
    return true;
}

void TVexDBTreeView::WriteRecordValues(TDataSet* ds, const QVariant& ref,
                                       const QString& caption) const {
    if (TField* field = refFieldName_.isEmpty() ? nullptr : ds->FindField(refFieldName_))
        field->SetValue(ref);
    if (TField* field = ds->FindField(labelFieldName_))
        field->SetAsString(caption);
    // Written last, so a default value for the reference or label field wins over the arguments.
    // Names the dataset does not have are skipped.
    for (int i = 0; i < defaultValues_->Count(); ++i) {
        const TIBFBDefaultValue* value = defaultValues_->Items(i);
        if (TField* field = ds->FindField(value->FieldName()))
            field->SetValue(value->FieldValue());
    }
}

// id goes in and comes out: null leaves the key to the dataset, and on return it holds the key of
// the stored record. An error in either half is thrown on after the record has been cancelled or
// deleted.
void TVexDBTreeView::InsertarRegistro(QVariant& id, const QVariant& ref, const QString& caption,
                                      TBookmark& bookmark) {
    TDataSet* ds = DataSet();
    PostSiEdita();
    TField* key = ds->FieldByName(keyFieldName_);
    try {
        ds->Insert();
        if (!VarIsNull(id) && !VarIsEmpty(id))
            key->SetValue(id);
        WriteRecordValues(ds, ref, caption);
        ds->Post();
    } catch (...) {
        ds->Cancel();
        throw;
    }
    try {
        ds->Edit();
        // Written a second time so that these values win over whatever posting the insert itself
        // put into the columns.
        WriteRecordValues(ds, ref, caption);
        ds->Post();
        ds->Refresh();
        // Read after Refresh, so that a key assigned while storing is the one the node gets.
        id = key->Value();
        bookmark = ds->GetBookmark();
    } catch (...) {
        // The new record goes; the first error is the one reported.
        try {
            ds->Cancel();
            ds->Delete();
        } catch (const std::exception& e) {
            Trace(tlError, QString::fromUtf8(e.what()));
        }
        throw;
    }
}

// --- In-place caption editing ---

void TVexDBTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeWidget::closeEditor(editor, hint);
    // Taken and cleared before any handling, so that an error or a new edit in there does not find
    // the values of this one.
    const QPersistentModelIndex index = std::exchange(editedIndex_, QPersistentModelIndex());
    const bool committed = std::exchange(editCommitted_, false);
    const QString text = std::exchange(editedText_, QString());
    Guard(this, [&] {
        QTreeWidgetItem* node = index.isValid() ? itemFromIndex(index) : nullptr;
        if (committed && node)
            FinEdicionNodo(node, text);
        else
            EdicionCancelada(hint == QAbstractItemDelegate::RevertModelCache ? currentItem()
                                                                             : nullptr);
    });
}

void TVexDBTreeView::EdicionCancelada(QTreeWidgetItem* node) {
    TVexDBTVNodeData* data = NodeData(node);
    // Only a node made by InsertarNodo that never got its record goes.
    if (!data || !VarIsNull(data->Id) || !data->Bookmark.isEmpty())
        return;
    {
        // Deleting the item changes the current node, and the flag keeps that from moving the
        // dataset. The item goes before its data, which its destructor still uses; NodeChanged is
        // then called by hand for the node now current.
        BusyScope busy(busy_);
        delete node;
        store_.Free(data);
    }
    if (QTreeWidgetItem* current = currentItem())
        NodeChanged(current);
}

void TVexDBTreeView::FinEdicionNodo(QTreeWidgetItem* node, const QString& text) {
    TVexDBTVNodeData* data = NodeData(node);
    if (!data || busy_ || !link_.Active() || keyFieldName_.isEmpty() || labelFieldName_.isEmpty())
        return;
    BusyScope busy(busy_);
    TDataSet* ds = DataSet();
    try {
        if (VarIsNull(data->Id) && data->Bookmark.isEmpty()) {
            FinEdicionNuevoNodo(node, data, text);
            return;
        }
        // An emptied caption changes nothing in the record; the old text is put back below.
        if (!text.isEmpty()) {
            QString code, label;
            SepararTexto(text, code, label);
            // If the record was already being edited, it stays so and posting is left to whoever
            // began it; only an edit opened here is posted.
            const bool wasEditing = InEditState(ds);
            if (!wasEditing)
                ds->Edit();
            ds->FieldByName(labelFieldName_)->SetAsString(label);
            if (!wasEditing)
                ds->Post();
        }
        // Made from the id and the field's new content, so a code typed in front of the label has
        // no effect on an existing node.
        data->Caption = TextoNodo(data->Id);
        node->setText(0, data->Caption);
    } catch (...) {
        RecargarArbol();
        throw;
    }
}

void TVexDBTreeView::FinEdicionNuevoNodo(QTreeWidgetItem* node, TVexDBTVNodeData* data,
                                         const QString& text) {
    QString code, label;
    SepararTexto(text, code, label);
    const QVariant parentId = node->parent() ? NodeData(node->parent())->Id : Null();
    QVariant id = Null();
    // Under the parent "1.2" with "." as separator, typing "7 - Valves" with " - " between code
    // and label gives the id "1.2.7". At the top level or with a reference field it is just "7",
    // and without a code the key is left to the dataset.
    if (!code.isEmpty())
        id = !refFieldName_.isEmpty() || VarIsNull(parentId)
                 ? QVariant(code)
                 : QVariant(VarToStr(parentId) + nodeSeparator_ + code);
    InsertarRegistro(id, parentId, label, data->Bookmark);
    data->Id = id;
    data->Ref = ParentReference(id);
    index_.Add(VarToStr(id), data, false);
    if (ClaveNumerada()) {
        // The rebuild deletes this item and resets its data, so neither may be used afterwards.
        RecargarArbol();
        return;
    }
    data->Caption = TextoNodo(id);
    node->setText(0, data->Caption);
}

// --- Moving ---

qint64 TVexDBTreeView::NumeroLibre(qint64 low, qint64 high) const {
    // For low = 10 and high = 20 the middle is 31 / 2 = 15. Then 14, 16, 13, 17 and so on are
    // tried down to 11 and up to 19, so the limits themselves are never offered. If all are taken,
    // the result is the middle.
    const qint64 m = (low + high + 1) / 2;
    const auto free = [this](qint64 n) { return !index_.Find(QString::number(n)); };
    if (free(m))
        return m;
    for (qint64 d = 1; d < m - low; ++d) {
        if (free(m - d))
            return m - d;
        if (m + d < high && free(m + d))
            return m + d;
    }
    return m;
}

void TVexDBTreeView::MoveNumbered(QTreeWidgetItem* source, QTreeWidgetItem* target, bool beside,
                                  TIBSQL& statement) {
    // The new number has to lie behind the target's whole subtree, so the search goes down to its
    // last descendant.
    QTreeWidgetItem* last = target;
    while (last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    const qint64 low = VarToInt64(NodeData(last)->Id);
    const QTreeWidgetItem* after = NodeAfterSubtree(last);
    // The next node in tree order is the upper limit: between 100 and 140 the middle is 120.
    // Behind the last node the limit is low + 20000, which turns 100 into 10100.
    const qint64 high = after ? VarToInt64(NodeData(after)->Id) : low + 20000;
    const qint64 newId = high - 1 > low ? NumeroLibre(low, high) : low + 1;
    Trace(tlTrace, QStringLiteral("TVexDBTreeView.MoveNode: nroLinMin=%1, nroLinMax=%2, "
                                  "Id. nuevo=%3")
                       .arg(low)
                       .arg(high)
                       .arg(newId));
    const TVexDBTVNodeData* from = NodeData(source);
    const TVexDBTVNodeData* to = NodeData(target);
    TDataSet* ds = DataSet();
    ds->GotoBookmark(from->Bookmark);
    ds->Edit();
    TField* ref = refFieldName_.isEmpty() ? nullptr : ds->FieldByName(refFieldName_);
    if (ref)
        ref->SetValue(beside ? to->Ref : to->Id);
    ds->FieldByName(keyFieldName_)->SetValue(newId);
    ds->Post();
    if (!ref)
        return;
    // The children follow their parent's new key (no row is left where the database
    // cascades it).
    const QString table = QuoteName(GetDataSetTableName(ds), true);
    statement.SQL()->SetText(QStringLiteral("update %1 set %2 = :NUEVO where %2 = :ANTERIOR")
                                 .arg(table, QuoteName(refFieldName_, true)));
    // Runs after the post above, so the new key already exists when the children are pointed at
    // it.
    statement.ParamByName(QStringLiteral("NUEVO"))->SetAsInt64(newId);
    statement.ParamByName(QStringLiteral("ANTERIOR"))->SetAsVariant(from->Id);
    statement.ExecQuery();
}

void TVexDBTreeView::MoveByReference(QTreeWidgetItem* source, QTreeWidgetItem* target,
                                     bool beside) {
    const TVexDBTVNodeData* to = NodeData(target);
    TDataSet* ds = DataSet();
    ds->GotoBookmark(NodeData(source)->Bookmark);
    ds->Edit();
    // Beside the target means under the target's own parent. The source keeps its key, so its
    // children still refer to it and the subtree moves along without further updates.
    const QVariant ref = beside ? to->Ref : to->Id;
    ds->FieldByName(refFieldName_)->SetValue(VarIsEmpty(ref) ? Null() : ref);
    ds->Post();
}

void TVexDBTreeView::MoveByCode(QTreeWidgetItem* source, QTreeWidgetItem* target, bool beside,
                                TIBSQL& statement, const QString& table) {
    const QString old = VarToStr(NodeData(source)->Id);
    const QVariant oldParent = CodigoPadre(old);
    const QString oldPrefix =
        VarIsNull(oldParent) ? QString() : VarToStr(oldParent) + nodeSeparator_;
    const QString targetId = VarToStr(NodeData(target)->Id);
    // With "." as separator, moving "1.2" under "3" gives the old prefix "1." and the new one
    // "3.", so "1.2.5" becomes "3.2.5". Moved beside the top-level "3", the new prefix is empty
    // and the same code becomes "2.5".
    QString newPrefix = targetId + nodeSeparator_;
    if (beside) {
        const QVariant targetParent = CodigoPadre(targetId);
        newPrefix = VarIsNull(targetParent) ? QString() : VarToStr(targetParent) + nodeSeparator_;
    }
    // Codes travel as parameters and the subtree is matched by its prefix, so that quotes,
    // "_" and "%" in a code stay plain characters.
    const QString key = QuoteName(keyFieldName_, true);
    statement.SQL()->SetText(
        QStringLiteral("update %1 set %2 = cast(:PREFIJO_NUEVO as varchar(8191)) || "
                       "F_MID(%2, :LONGITUD, F_STRINGLENGTH(%2) - :LONGITUD_RESTA) "
                       "where %2 starting with :RAMA or %2 = :CODIGO")
            .arg(QuoteName(table, true), key));
    statement.ParamByName(QStringLiteral("PREFIJO_NUEVO"))->SetAsString(newPrefix);
    statement.ParamByName(QStringLiteral("LONGITUD"))->SetAsLong(qint32(oldPrefix.size()));
    statement.ParamByName(QStringLiteral("LONGITUD_RESTA"))->SetAsLong(qint32(oldPrefix.size()));
    // The separator at the end keeps "1.20" out when "1.2" is moved; the node itself has no such
    // ending and is matched by CODIGO.
    statement.ParamByName(QStringLiteral("RAMA"))->SetAsString(old + nodeSeparator_);
    statement.ParamByName(QStringLiteral("CODIGO"))->SetAsString(old);
    statement.ExecQuery();
}

bool TVexDBTreeView::MoveNode(int x, int y, bool beside) {
    QTreeWidgetItem* source = currentItem();
    QTreeWidgetItem* target = NodeAt(x, y);
    if (readOnly_ || !NodeData(source) || !NodeData(target) || busy_ || !link_.Active() ||
        keyFieldName_.isEmpty() || labelFieldName_.isEmpty())
        return false;
    // A subtree cannot go into itself.
    if (target == source || IsDescendant(target, source))
        return false;
    BusyScope busy(busy_);
    auto* ds = qobject_cast<TIBCustomDataSet*>(DataSet());
    if (!ds)
        throw Exception(QStringLiteral("Drag'n'drop solo funciona con un TIBCustomDataSet"));
    const QString table = GetDataSetTableName(ds);
    if (table.isEmpty())
        throw Exception(
            QStringLiteral("No se puede averiguar el nombre de la tabla para la instrucción '") +
            GetSelectSQL(ds) + u'\'');
    PostSiEdita();
    TIBTransaction* tr = ds->Transaction();
    TIBSQL statement;
    statement.SetDatabase(ds->Database());
    statement.SetTransaction(tr);
    // A running transaction is kept open: the first CommitRetaining secures earlier work, so a
    // rollback undoes the move alone. Otherwise the transaction is started and ended here.
    const bool wasActive = tr->InTransaction();
    if (wasActive)
        tr->CommitRetaining();
    else
        tr->StartTransaction();
    try {
        if (ClaveNumerada())
            MoveNumbered(source, target, beside, statement);
        else if (!refFieldName_.isEmpty())
            MoveByReference(source, target, beside);
        else
            MoveByCode(source, target, beside, statement, table);
        statement.Close();
        if (wasActive)
            tr->CommitRetaining();
        else
            tr->Commit();
    } catch (...) {
        try {
            // Cancels the pending edit, rolls back and shows the stored state again. An error on
            // the way is only traced, so that the one that stopped the move is what the caller
            // gets.
            if (InEditState(ds))
                ds->Cancel();
            if (wasActive)
                tr->RollbackRetaining();
            else
                tr->Rollback();
            if (ds->Active())
                ds->Refresh();
            RecargarArbol();
        } catch (const std::exception& e) {
            Trace(tlError, QString::fromUtf8(e.what()));
        }
        throw;
    }
    // After a plain Commit the dataset may be closed, in which case it is opened again.
    if (ds->Active())
        RefreshKeepingPosition(ds, true);
    else
        ds->Open();
    // The move may have changed the keys of a whole branch, so index and bookmarks are made anew.
    // source and target no longer exist after this call.
    RecargarArbol();
    return true;
}

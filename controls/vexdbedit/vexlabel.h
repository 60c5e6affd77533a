#pragma once

#include "base/collection.h"

#include <QLabel>
#include <QPointer>
#include <QString>

class TStringList;
class TVexLabel;
class TVexLabelItems;

// A control that keeps caption labels: the edit and the memo. The labels read their
// captions from LabelCaptions by key.
class TVexLabelledControl {
public:
    virtual ~TVexLabelledControl() = default;
    virtual TVexLabelItems* VexLabels() const = 0;
    virtual TStringList* LabelCaptions() const = 0;
};

// One label of a control's list. The label is not owned; a freed label leaves the list.
class TVexLabelItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(TVexLabel* VexLabel READ VexLabel WRITE SetVexLabel)

public:
    explicit TVexLabelItem(TCollection* collection) : TCollectionItem(collection) {}

    TVexLabel* VexLabel() const { return label_; }
    void SetVexLabel(TVexLabel* label) { label_ = label; }
    void Assign(const TCollectionItem* source) override;

private:
    QPointer<TVexLabel> label_;
};

// The labels attached to an edit or memo, which owns the list.
class TVexLabelItems : public TCollection {
    Q_OBJECT

public:
    explicit TVexLabelItems(QWidget* control);

    QWidget* Control() const { return control_; }
    TVexLabelItem* Items(int index) const {
        return static_cast<TVexLabelItem*>(TCollection::Items(index));
    }
    TVexLabelItem* Add() { return static_cast<TVexLabelItem*>(TCollection::Add()); }

    // Adds an item for the label unless one holds it already; nothing for no label.
    void Register(TVexLabel* label);
    // Deletes the first item holding the label.
    void Unregister(const TVexLabel* label);
    int IndexOfLabel(const TVexLabel* label) const;
    // Each label: Posicionar, then ActualizarCaption.
    void Refresh() const;

protected:
    TCollectionItem* CreateItem() override { return new TVexLabelItem(this); }

private:
    QWidget* control_;
};

// A caption label placed, sized and captioned by its control (EsLabelMio), or only
// captioned from the control's LabelCaptions (DBEditCaption). Its geometry is fixed: a
// caption longer than the width is cut, never elided.
class TVexLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QWidget* VexDBEdit READ VexDBEdit WRITE SetVexDBEdit)
    Q_PROPERTY(QString DBEditCaption READ DBEditCaption WRITE SetDBEditCaption)
    Q_PROPERTY(bool EsLabelMio READ EsLabelMio WRITE SetEsLabelMio)
    Q_PROPERTY(int OffsetX READ OffsetX WRITE SetOffsetX)
    Q_PROPERTY(int OffsetY READ OffsetY WRITE SetOffsetY)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE SetWordWrap)

public:
    // The leader that follows a caption of the control's own: 28 dots, two blanks apart.
    static QString DotLeader();

    explicit TVexLabel(QWidget* parent = nullptr);
    ~TVexLabel() override;

    QWidget* VexDBEdit() const { return control_; }
    virtual void SetVexDBEdit(QWidget* control);
    const QString& DBEditCaption() const { return dbEditCaption_; }
    virtual void SetDBEditCaption(const QString& key);
    bool EsLabelMio() const { return esLabelMio_; }
    virtual void SetEsLabelMio(bool on);
    int OffsetX() const { return offsetX_; }
    virtual void SetOffsetX(int offset);
    int OffsetY() const { return offsetY_; }
    virtual void SetOffsetY(int offset);

    // The text as stored: a CR LF in it shows as one line break.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetWordWrap(bool on);

    // A bounds request: one that keeps Left, Top and Height but changes the width of a
    // label of the control's own keeps its right edge.
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int width) { SetBounds(x(), y(), width, height()); }

    // Follows the control: its position plus the offsets, the label's own size.
    virtual void Posicionar();
    // The caption from the control's LabelCaptions (with the leader) or the label's own.
    virtual void ActualizarCaption();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool SharesParent() const;
    // Offsets -123 and 6, the control's height less 6, width 120, the control's font size.
    void PlaceBesideControl();
    void SetGeometryUpdating(int left, int top, int width, int height);
    void StoreOffsets();

    QPointer<QWidget> control_;
    QString dbEditCaption_;
    QString caption_;
    bool esLabelMio_ = false;
    bool updating_ = false;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

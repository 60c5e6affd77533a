#pragma once

#include "controls/vexbuttons/speedbuttonlayout.h"
#include "platform/forms/TColor.h"
#include "platform/forms/TPicture.h"
#include "platform/forms/controlfacts.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include <memory>

class QPainter;
class QStyleOptionButton;

// A painted button without keyboard focus whose glyph is made from a picture, sized by
// GlyphStyle next to a caption that can wrap. The glyph is kept scaled to its size, so
// painting at an unchanged size only draws. Down buttons of one GroupIndex on one parent
// exclude each other; AllowAllUp lets the down one be raised again.
class TVexSpeedButton : public QAbstractButton, public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(QString Code READ Code WRITE SetCode)
    Q_PROPERTY(int GlyphStyle READ GlyphStyleValue WRITE SetGlyphStyleValue)
    Q_PROPERTY(int Id READ Id WRITE SetId)
    Q_PROPERTY(bool LayoutGlyphCenter READ LayoutGlyphCenter WRITE SetLayoutGlyphCenter)
    Q_PROPERTY(int TitleMargin READ TitleMargin WRITE SetTitleMargin)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Layout READ LayoutValue WRITE SetLayoutValue)
    Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
    explicit TVexSpeedButton(QWidget* parent = nullptr);
    ~TVexSpeedButton() override;

    TColor BackgroundColor() const { return backgroundColor_; }
    virtual void SetBackgroundColor(TColor color);
    const QString& Code() const { return code_; }
    virtual void SetCode(const QString& code) { code_ = code; }
    TBtnGlyphStyle GlyphStyle() const { return glyphStyle_; }
    virtual void SetGlyphStyle(TBtnGlyphStyle style);
    int Id() const { return id_; }
    virtual void SetId(int id) { id_ = id; }
    bool LayoutGlyphCenter() const { return layoutGlyphCenter_; }
    virtual void SetLayoutGlyphCenter(bool on);
    TPicture& Picture() { return picture_; }
    virtual void SetPicture(const TPicture& picture) { picture_.Assign(picture); }
    int TitleMargin() const { return titleMargin_; }
    virtual void SetTitleMargin(int margin);
    bool WordWrap() const { return wordWrap_; }
    virtual void SetWordWrap(bool on);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }
    bool Flat() const { return flat_; }
    void SetFlat(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool on);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The glyph cache for a glyph of w x h: NumGlyphs cells side by side, each the
    // picture's cell scaled by GlyphStyle. Rebuilt only when its size changes.
    virtual void PrepararGlyph(int w, int h);
    // Lays out (and when draw, paints) within the rectangle; the size the layout needs.
    virtual void PintarOMedir(QPainter* painter, bool draw, QRect rect, int& width, int& height);
    // The layout of the rectangle with the button's settings.
    TSpeedButtonLayout CalcularDistribucion(const QRect& rect, bool fixedWidth, bool fixedHeight);
    // The caption's size within a box: accelerator ampersands removed, word break when
    // WordWrap; 0 x 0 without caption.
    QSize MedirTitulo(const QSize& box) const;

    const QImage& GlyphCache() const { return glyphCache_; }
    // How many times the glyph cache was rebuilt.
    int GlyphPreparations() const { return preparations_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void checkStateSet() override;
    void changeEvent(QEvent* event) override;

private:
    void PictureChanged();
    bool HasCaption() const { return showCaption_ && !text().isEmpty(); }
    void InitStyleOption(QStyleOptionButton& option) const;
    // Draws the button face; the content rectangle it leaves.
    QRect PaintBackground(QPainter& painter, const QStyleOptionButton& option);
    void DrawGlyph(QPainter& painter, const QRect& target) const;
    void RaiseGroupSiblings();
    void Changed();

    TColor backgroundColor_ = clBtnFace;
    QString code_;
    TBtnGlyphStyle glyphStyle_ = gsNone;
    int id_ = 0;
    bool layoutGlyphCenter_ = false;
    TPicture picture_;
    QImage source_;
    QImage glyphCache_;
    int titleMargin_ = -1;
    bool wordWrap_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
    bool transparent_ = true;
    bool showCaption_ = true;
    int margin_ = -1;
    int spacing_ = 4;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    TColor color_ = clBtnFace;
    int preparations_ = 0;

    int GlyphStyleValue() const { return glyphStyle_; }
    void SetGlyphStyleValue(int v) { SetGlyphStyle(TBtnGlyphStyle(v)); }
    int LayoutValue() const { return layout_; }
    void SetLayoutValue(int v) { SetLayout(TButtonLayout(v)); }
};

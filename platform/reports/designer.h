#pragma once

#include "platform/forms/TForm.h"
#include "platform/reports/report.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TDesignObjectTable;
class TDesignPageView;
class TDesignTextLists;

// The report designer: page settings, the bands in print order, the selected band's objects
// as a table beside the drawn page, a text editor with the fields, variables and functions.
// It edits a copy of the report's design; "Aceptar" checks every expression and applies the
// copy, "Cancelar" (Esc, closing) drops it after asking when something changed.
class TReportDesigner : public TForm {
    Q_OBJECT

public:
    explicit TReportDesigner(TfrReport& report, QWidget* parent = nullptr);
    ~TReportDesigner() override;

    // The copy being edited.
    TReportDesign& Design() { return copy_.Design(); }
    // Whether the copy differs from the report's design.
    bool Changed() const;

    // The selected band and object (-1 for none).
    int CurrentBand() const;
    int CurrentObject() const;
    void SelectBand(int band);
    void SelectObject(int band, int object);

    // The parts, for the tests and the screenshot.
    QListWidget* Bands() const { return bands_; }
    TDesignObjectTable* Objects() const { return objects_; }
    TDesignPageView* PageView() const { return view_; }
    QPlainTextEdit* TextEditor() const { return editor_; }
    QLineEdit* ConditionEdit() const { return condition_; }
    TDesignTextLists* Lists() const { return lists_; }

    // What the buttons do.
    void AddBand(TBandKind kind);
    void RemoveBand();
    void MoveBand(int offset);
    void AddObject(bool picture);
    void DuplicateObject();
    void RemoveObject();
    void LoadPicture();
    void ClearPicture();
    void Preview();
    void Accept();
    // Asks before dropping changes; the designer stays open when the answer is no.
    void Cancel();

protected:
    bool CloseQuery() override;

private:
    bool MayDiscard();
    QWidget* BuildPageSettings();
    QWidget* BuildBands();
    QWidget* BuildObjects();
    QWidget* BuildEditor();
    QWidget* BuildPageView();
    QWidget* BuildButtons();
    QPushButton* Button(const QString& caption, const std::function<void()>& action);

    TReportBand* Band() const;
    TReportObject* Object() const;
    int ContentWidth() const;

    void ShowPage();
    void ApplyPage(const QString& edited);
    void ShowBands();
    void ShowBand();
    void ApplyBand(const std::function<void(TReportBand&)>& change);
    void ShowObject();
    void PlaceObject(std::unique_ptr<TReportObject> object);
    void ObjectChanged(int row);
    void EditorChanged();
    void DesignEdited();

    TfrReport& report_;
    TfrReport copy_;
    QString original_;
    bool showing_ = false;
    bool discardAgreed_ = false;

    QComboBox* paperSize_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QLineEdit* pageEdits_[6] = {}; // width, height, left, top, right, bottom

    QListWidget* bands_ = nullptr;
    QComboBox* newKind_ = nullptr;
    QLineEdit* bandName_ = nullptr;
    QComboBox* bandKind_ = nullptr;
    QComboBox* link_ = nullptr;
    QSpinBox* records_ = nullptr;
    QLineEdit* condition_ = nullptr;
    QCheckBox* newPage_ = nullptr;
    QCheckBox* bandStretch_ = nullptr;
    QLineEdit* bandHeight_ = nullptr;

    TDesignObjectTable* objects_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* loadPicture_ = nullptr;
    QPushButton* clearPicture_ = nullptr;
    TDesignTextLists* lists_ = nullptr;
    TDesignPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* zoom_ = nullptr;
};

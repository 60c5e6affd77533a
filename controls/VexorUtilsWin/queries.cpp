/*
 * Answers questions about live forms and controls, such as property values, owners, focus, data
 * fields and visibility, and closes the open forms. Much of it goes by published property names,
 * so those controls need no common base class. The field lookup builds on the focus lookup, which
 * first turns the focused widget into the control that stands for it. Closing processes events
 * between steps, so other handlers may run before it returns.
 */
#include "controls/VexorUtilsWin/queries.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/variants.h"
#include "base/vexclassesbase.h"
#include "controls/dbfieldcontrol.h"
#include "controls/vexmessages.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/controlfacts.h"
#include "platform/grids/TCustomDBGrid.h"

#include <QAbstractItemView>
#include <QCoreApplication>

namespace {

// Just the type of the model matters, not its value. Types without a Var helper use QVariant's own
// conversion, which reports failure through its result, so the error is raised here.
QVariant ConvertedTo(const QVariant& value, const QVariant& model) {
    switch (model.typeId()) {
    case QMetaType::Bool:
        return VarToBool(value);
    case QMetaType::Int:
        return VarToInt(value);
    case QMetaType::LongLong:
        return VarToInt64(value);
    case QMetaType::Double:
        return VarToDouble(value);
    case QMetaType::QString:
        return VarToStr(value);
    default: {
        QVariant converted = value;
        if (!converted.convert(model.metaType()))
            throw EVariantError(QStringLiteral("Invalid variant type conversion"));
        return converted;
    }
    }
}

} // namespace

QVariant WinControlCompat(const QObject* component, const QVariant& defaultValue,
                          const QString& propName) {
    if (!component || !IsPublishedProp(component, propName))
        return defaultValue;
    const QVariant value = GetPropValue(component, propName);
    // A clear default names no type to convert to, so the value goes back as it was read.
    if (VarIsClear(defaultValue) || value.metaType() == defaultValue.metaType())
        return value;
    try {
        return ConvertedTo(value, defaultValue);
    } catch (const std::exception&) {
        throw Exception(
            QStringLiteral("Error interno en WinControlCompat(") + component->objectName() + '[' +
            QString::fromLatin1(component->metaObject()->className()) + "]," + propName + "): [" +
            VariantToText(defaultValue, false) + "]<>[" + VariantToText(value, false) + ']');
    }
}

TForm* GetOwnerForm(const QObject* component) {
    for (const QObject* c = component; c; c = ComponentOwner(c))
        if (auto* form = qobject_cast<TForm*>(const_cast<QObject*>(c)))
            return form;
    return nullptr;
}

TForm* FindFormByClass(const QMetaObject* formClass) {
    for (TForm* form : Screen()->Forms())
        if (form->metaObject() == formClass)
            return form;
    return nullptr;
}

namespace {

// Lets posted close requests run and the forms that freed themselves go.
void ProcessPendingWork() {
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions, so without this call a form released by
    // deleteLater could still be counted by CerrarFormularios.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RequestClose(TForm* form) {
    if (dynamic_cast<TVexFrameworkWindow*>(form))
        PostVexMessage(form, new TVexMessageEvent(vmCloseRequest));
    else
        form->Close();
}

} // namespace

bool CerrarFormularios() {
    // Each round asks one form to close and reads the list afresh, since the events run in between
    // may change it. With the main form and two others visible, and each close freeing its form,
    // the count goes 3, 2, 1; then no target is left and the result is true. An unchanged count
    // ends the loop, which could otherwise pick the same form again without end.
    for (;;) {
        const int count = Screen()->FormCount();
        TForm* target = nullptr;
        for (TForm* form : Screen()->Forms())
            if (ControlVisible(form) && form != Application()->MainForm()) {
                target = form;
                break;
            }
        if (!target)
            return true;
        RequestClose(target);
        ProcessPendingWork();
        if (Screen()->FormCount() == count)
            return false;
    }
}

namespace {

// The item view whose viewport holds the widget (a grid's cell editor), if any.
QAbstractItemView* EditingView(QWidget* widget) {
    // A cell editor is a child of the viewport, itself a child of the view, so both levels are
    // checked at each step up. The walk ends at the window, and a null widget gives null at once.
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        auto* view = parent ? qobject_cast<QAbstractItemView*>(parent->parentWidget()) : nullptr;
        if (view && view->viewport() == parent)
            return view;
    }
    return nullptr;
}

QWidget* VisibleClientChild(QWidget* container) {
    for (QWidget* child : ChildControls(container))
        if (ControlVisible(child) && Align(child) == alClient)
            return child;
    return nullptr;
}

} // namespace

QWidget* GetControlActivo(const TForm* form) {
    const TForm* f = form ? form : Screen()->ActiveForm();
    if (!f)
        return nullptr;
    QWidget* c = f->ActiveControl();
    if (QAbstractItemView* view = EditingView(c))
        c = view;
    if (auto* pages = qobject_cast<TPageControl*>(c))
        c = pages->ActivePage();
    // This comes after the page control step because the page found there is searched like a
    // panel. The search goes one level deep; with no visible client child the panel or page itself
    // is the answer.
    if (qobject_cast<TPanel*>(c) || qobject_cast<TTabSheet*>(c))
        if (QWidget* child = VisibleClientChild(c))
            return child;
    return c;
}

namespace {

TField* FieldProp(const QObject* control, const char* name) {
    return qobject_cast<TField*>(GetObjectProp(control, QString::fromLatin1(name)));
}

} // namespace

TField* GetCampoActivo(const TForm* form) {
    const QWidget* c = GetControlActivo(form);
    if (!c)
        return nullptr;
    if (TField* field = FieldProp(c, "SelectedField"))
        return field;
    if (TField* field = FieldProp(c, "Field"))
        return field;
    if (IsPublishedProp(c, QStringLiteral("DataSource")) &&
        IsPublishedProp(c, QStringLiteral("DataField"))) {
        const auto* source =
            qobject_cast<TDataSource*>(GetObjectProp(c, QStringLiteral("DataSource")));
        if (source && source->DataSet())
            return source->DataSet()->FindField(GetStrProp(c, QStringLiteral("DataField")));
    }
    return nullptr;
}

TField* GetCampoDeControl(const QObject* control) {
    // The interface is not a QObject class, so it needs dynamic_cast. A control that implements it
    // is answered here even when its field is null.
    if (const auto* known = dynamic_cast<const TDBFieldControl*>(control))
        return known->ControlField();
    if (const auto* grid = qobject_cast<const TCustomDBGrid*>(control))
        return grid->SelectedField();
    return nullptr;
}

bool EsVisible(const QObject* component) {
    if (!component)
        return false;
    if (!component->isWidgetType())
        return true;
    // The walk does not stop at the window, so a dialog whose parent window is hidden counts as
    // not visible.
    for (auto* w = static_cast<const QWidget*>(component); w; w = w->parentWidget())
        if (!ControlVisible(w))
            return false;
    return true;
}

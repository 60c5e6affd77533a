/*
 * Moves the keyboard focus between the controls of a form and brings a control into view. The four
 * directional functions share Navegar, which runs the form's components through ControlMasCercano
 * and keeps the best so far, while NavegarIntro looks only at siblings in tab order. PrimerCampo
 * searches by tab order and EnfocarPrimerControl by position, both descending through containers
 * and pages. A control on a page that is not current needs its pages activated before it can take
 * the focus, which SetFocusVisible does on its way up to the form.
 */
#include "controls/VexorUtilsWin/navigation.h"

#include "base/format.h"
#include "base/trace.h"
#include "base/variants.h"
#include "controls/VexorUtilsWin/queries.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/controlfacts.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// A control outside the origin's line on the other axis counts this much farther away.
constexpr int kOffLinePenalty = 30000;

bool TabStopCompat(const QWidget* control) {
    return VarToBool(WinControlCompat(control, TabStop(control), QStringLiteral("TabStop")));
}

QWidget* EligibleControl(QObject* component) {
    if (!IsWinControl(component))
        return nullptr;
    // The cast relies on the test above: a form's owned components need not be widgets.
    auto* control = static_cast<QWidget*>(component);
    return CanFocus(control) && TabStopCompat(control) ? control : nullptr;
}

void FocusSelectingText(QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

QString Pair(int a, int b) {
    return QString::number(a) + '/' + QString::number(b);
}

QString Pair(QPoint p) {
    return Pair(p.x(), p.y());
}

QString NameOf(const QObject* object) {
    return object ? object->objectName() : QString();
}

// Positive means ahead in the direction of travel. Going up from y 200 to y 150 the raw difference
// is -50, so the result is 50.
int AxisDistance(bool horizontal, bool forward, QPoint from, QPoint to) {
    const int d = horizontal ? to.x() - from.x() : to.y() - from.y();
    return forward ? d : -d;
}

// Whether the control shares any of the origin's extent on the other axis.
bool InLine(bool horizontal, const QWidget* origin, QPoint o, const QWidget* control, QPoint c) {
    if (horizontal)
        return !(o.y() + origin->height() < c.y() || c.y() + control->height() < o.y());
    return !(o.x() + origin->width() < c.x() || c.x() + control->width() < o.x());
}

// An in-line control 500 away beats one only 10 away but out of line, which counts as 30010.
int PenalisedDistance(bool horizontal, bool forward, const QWidget* origin, QPoint o,
                      const QWidget* control) {
    const QPoint c = ClientOrigin(control);
    const int d = AxisDistance(horizontal, forward, o, c);
    return InLine(horizontal, origin, o, control, c) ? d : d + kOffLinePenalty;
}

// Settles ties between candidates equally far away along the direction of travel.
int CrossDistance(bool horizontal, QPoint o, const QWidget* control) {
    const QPoint c = ClientOrigin(control);
    return horizontal ? std::abs(c.y() - o.y()) : std::abs(c.x() - o.x());
}

bool Navegar(QWidget* control, bool horizontal, bool forward) {
    TForm* form = GetOwnerForm(control);
    if (!form)
        return false;
    QWidget* best = nullptr;
    // The starting control is among the components too, but its distance to itself is 0, so it is
    // never chosen.
    for (QObject* component : OwnedComponents(form))
        if (QWidget* candidate = EligibleControl(component))
            best = ControlMasCercano(horizontal, forward, control, candidate, best);
    if (!best)
        return false;
    FocusSelectingText(best);
    return true;
}

} // namespace

// One step of a search: the caller feeds in candidates and passes the last result back as best. A
// candidate becomes best only if it lies strictly ahead of the origin, so a best that came from
// here needs no such check again.
QWidget* ControlMasCercano(bool horizontal, bool forward, QWidget* origin, QWidget* candidate,
                           QWidget* best) {
    if (!origin || !candidate)
        return best;
    const QPoint o = ClientOrigin(origin);
    const int d = AxisDistance(horizontal, forward, o, ClientOrigin(candidate));
    if (!best)
        return d > 0 ? candidate : nullptr;
    const QWidget* parent = ParentControl(origin);
    const bool candidateNear = ParentControl(candidate) == parent;
    const bool bestNear = ParentControl(best) == parent;
    // Sharing the origin's parent outranks distance: a sibling 400 ahead replaces a control of
    // another parent 10 ahead, and the next test stops the reverse.
    if (candidateNear && d > 0 && !bestNear)
        return candidate;
    if (!candidateNear && bestNear)
        return best;
    if (d <= 0)
        return best;
    const int dc = PenalisedDistance(horizontal, forward, origin, o, candidate);
    const int db = PenalisedDistance(horizontal, forward, origin, o, best);
    if (dc != db)
        return dc < db ? candidate : best;
    // On a complete tie the earlier candidate stays, so the order of the components decides.
    return CrossDistance(horizontal, o, candidate) < CrossDistance(horizontal, o, best) ? candidate
                                                                                        : best;
}

bool NavegarAbajo(QWidget* control) {
    return Navegar(control, false, true);
}

bool NavegarArriba(QWidget* control) {
    return Navegar(control, false, false);
}

bool NavegarDerecha(QWidget* control) {
    return Navegar(control, true, true);
}

bool NavegarIzquierda(QWidget* control) {
    return Navegar(control, true, false);
}

bool NavegarIntro(QWidget* control) {
    QWidget* parent = ParentControl(control);
    if (!parent || !IsWinControl(parent))
        return false;
    const int own = TabOrder(control);
    QWidget* next = nullptr;
    int nextOrder = 0;
    for (QWidget* sibling : ChildControls(parent)) {
        if (!EligibleControl(sibling))
            continue;
        const int order = TabOrder(sibling);
        // Strictly greater, so a sibling with the same tab order is passed over and the last one
        // does not wrap round to the first. Among equal orders the first child found wins.
        if (order > own && (!next || order < nextOrder)) {
            next = sibling;
            nextOrder = order;
        }
    }
    if (!next)
        return false;
    FocusSelectingText(next);
    return true;
}

// Searches depth first: the children are tried before the container, which is itself the answer
// only when nothing inside it qualifies. Pages are searched whether current or not, so the caller
// may have to activate one before focusing the result.
QWidget* PrimerCampo(QWidget* container) {
    if (!container)
        return nullptr;
    Trace(tlTrace, "PrimerCampo(" + container->objectName() + '[' +
                       QString::fromLatin1(container->metaObject()->className()) + "](" +
                       QString::number(TabOrder(container)) + ')');
    if (auto* pages = qobject_cast<TPageControl*>(container)) {
        for (int i = 0; i < pages->PageCount(); ++i)
            if (QWidget* found = PrimerCampo(pages->Pages(i)))
                return found;
    } else {
        QList<QPair<QString, QWidget*>> children;
        // isEnabledTo the parent tests the child without regard to disabled ancestors; the
        // isEnabled() at the end takes them into account. Negative tab orders are left out, which
        // also keeps minus signs out of the text keys.
        for (QWidget* child : ChildControls(container))
            if (IsWinControl(child) && ControlVisible(child) &&
                child->isEnabledTo(child->parentWidget()) && TabOrder(child) > -1)
                children.append({Format(QStringLiteral("%.4d"), {TabOrder(child)}), child});
        // The keys are compared as text, which agrees with the numbers thanks to the four-digit
        // padding: 2 and 10 become "0002" and "0010", where plain "10" would sort before "2".
        // Children with equal orders keep their child order.
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : children)
            if (QWidget* found = PrimerCampo(entry.second))
                return found;
    }
    if (ControlVisible(container) && TabStopCompat(container) && container->isEnabled())
        return container;
    return nullptr;
}

bool IrAPrimerCampo(QWidget* control) {
    if (!control)
        return false;
    // A control without a form gives null here, which PrimerCampo answers with null.
    QWidget* first = PrimerCampo(GetOwnerForm(control));
    if (!first)
        return false;
    try {
        // Activates the pages around the field first. It gives up without focusing when it meets a
        // hidden parent, so the focus is then requested directly as well.
        SetFocusVisible(first);
        FocusSelectingText(first);
    } catch (const std::exception&) {
        // Landing on the first field is a convenience; a failure leaves the focus where it is.
    }
    // True tells that a first field exists, even if focusing it threw.
    return true;
}

namespace {

// Pages and page controls are only passed through on the way down, so their TabStop does not
// matter.
bool TakesFirstFocus(QWidget* control) {
    return CanFocus(control) && (qobject_cast<TTabSheet*>(control) ||
                                 qobject_cast<TPageControl*>(control) || TabStopCompat(control));
}

// Whether the control lies further to the top-left than the one chosen so far.
bool MoreTopLeft(const QWidget* control, const QWidget* chosen) {
    const int right = control->x() + control->width();
    const int chosenRight = chosen->x() + chosen->width();
    if (right < chosen->x())
        return true;
    return control->x() < chosenRight && right > chosen->x() && control->y() < chosen->y();
}

} // namespace

// Goes down one level per call, to the top-left candidate of each container, until one has no
// focusable child and takes the focus itself. There is no way back: if the chosen branch fails,
// the result is false.
bool EnfocarPrimerControl(QWidget* container) {
    if (!container)
        return false;
    const TForm* form = GetOwnerForm(container);
    if ((form && !ControlVisible(form)) || !TakesFirstFocus(container))
        return false;
    if (auto* pages = qobject_cast<TPageControl*>(container)) {
        for (int i = 0; i < pages->PageCount(); ++i)
            if (pages->isTabVisible(i)) {
                // The page is made current before the descent, since controls on a page that is
                // not showing cannot take the focus. Only the first page with a visible tab is
                // tried.
                pages->SetActivePageIndex(i);
                return EnfocarPrimerControl(pages->widget(i));
            }
        return false;
    }
    QWidget* chosen = nullptr;
    for (QWidget* child : ChildControls(container))
        if (IsWinControl(child) && TakesFirstFocus(child) &&
            (!chosen || MoreTopLeft(child, chosen)))
            chosen = child;
    if (chosen)
        return EnfocarPrimerControl(chosen);
    container->setFocus(Qt::OtherFocusReason);
    return true;
}

void SetFocusVisible(QWidget* control) {
    if (!control)
        return;
    Trace(tlTrace, "SetFocusVisible " + control->objectName());
    // Climbs from the control to its form, so nested page controls are switched from the innermost
    // outwards.
    for (QWidget* w = control; w && !qobject_cast<TForm*>(w);) {
        auto* sheet = qobject_cast<TTabSheet*>(w);
        if (sheet && sheet->PageControl()) {
            Trace(tlTrace, "...activar página " + sheet->objectName());
            sheet->PageControl()->SetActivePage(sheet);
            // Goes on from the page control itself, skipping any widgets between it and the sheet.
            w = sheet->PageControl();
            continue;
        }
        // A sheet may be hidden merely because another page is current, so it is exempt. Any other
        // hidden control ends the attempt with no focus change, though pages already switched stay
        // switched.
        if (!sheet && !ControlVisible(w))
            return;
        w = ParentControl(w);
    }
    if (IsWinControl(control))
        FocusSelectingText(control);
}

namespace {

// Scrolls one bar so that [low, high) of the view's coordinates fits in [0, client).
void ScrollIntoView(QScrollBar* bar, int low, int high, int extent, int client) {
    if (low < 0) {
        bar->setValue(bar->value() + low);
    } else if (client < high) {
        if (extent > client)
            high = low + client;
        bar->setValue(bar->value() + high - client);
    }
}

} // namespace

// Climbs the parents, adding up the control's position, until a scrolling control is found; on
// reaching a form or running out of parents nothing scrolls.
void HacerVisibleEnScroll(QWidget* control) {
    QWidget* parent = control ? ParentControl(control) : nullptr;
    if (!parent)
        return;
    // Taken before any scrolling, as the trace further down compares it with the summed position.
    const QPoint screen = control->mapToGlobal(QPoint(0, 0));
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, "ClientToScreen " + parent->objectName() + ": " + Pair(control->pos()) +
                           " -> " + Pair(screen));
    QPoint p = control->pos();
    QWidget* current = control;
    for (;;) {
        if (!parent || qobject_cast<TForm*>(parent))
            return;
        if (TraceEnabled(tlTrace))
            Trace(tlTrace, "Control " + current->objectName() + " dentro de " +
                               parent->objectName() + " L/T/W/H: " + Pair(current->pos()) + '/' +
                               Pair(current->width(), current->height()) +
                               ", offset X/Y: " + Pair(ClientOffset(parent)) + ", client W/H: " +
                               Pair(ClientSize(parent).width(), ClientSize(parent).height()));
        // The control's own position is already the starting value of p, so only the containers
        // above it are added.
        if (current != control)
            p += current->pos();
        // Leaves before the client offset is added, so p is relative to the scroll box without
        // that box's own offset.
        if (IsScrollingControl(parent))
            break;
        p += ClientOffset(parent);
        if (TraceEnabled(tlTrace))
            Trace(tlTrace, "Position de " + control->objectName() + " dentro de " +
                               parent->objectName() + " (L/T): " + Pair(p));
        current = parent;
        parent = ParentControl(parent);
    }
    auto* box = static_cast<QAbstractScrollArea*>(parent);
    const QPoint inView = box->viewport()->mapFromGlobal(screen);
    QScrollBar* horizontal = box->horizontalScrollBar();
    QScrollBar* vertical = box->verticalScrollBar();
    if (TraceEnabled(tlTrace)) {
        Trace(tlTrace,
              "ScreenToClient " + NameOf(box) + ": " + Pair(screen) + " -> " + Pair(inView));
        Trace(tlTrace, "pDyn (X/Y): " + Pair(p));
        Trace(tlTrace, "pStat (X/Y): " + Pair(inView));
        Trace(tlTrace,
              "Scrollbars pos antes   (v/h): " + Pair(vertical->value(), horizontal->value()));
    }
    const QSize client = ClientSize(box);
    // p is treated as a position in the whole content, so the bar's value is taken off to get the
    // place in the visible part: p 250 with the bar at 200 lies at 50.
    const int left = p.x() - horizontal->value();
    const int top = p.y() - vertical->value();
    ScrollIntoView(horizontal, left, left + control->width(), control->width(), client.width());
    ScrollIntoView(vertical, top, top + control->height(), control->height(), client.height());
    Trace(tlTrace, "Scrollbars pos despues (v/h): " + Pair(vertical->value(), horizontal->value()));
}

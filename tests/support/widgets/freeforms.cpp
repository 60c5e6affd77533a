/*
 * Collects the other forms as guarded pointers before deleting any, so one that dies with another
 * is null by its turn.
 */
#include "tests/support/widgets/freeforms.h"

#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"

#include <QList>
#include <QPointer>

void FreeFormsBut(const TForm* kept) {
    QList<QPointer<TForm>> others;
    for (TForm* form : Screen()->Forms())
        if (form != kept)
            others << form;
    for (const QPointer<TForm>& form : others)
        delete form.data();
}

/*
 * Inserts a widget at an index into a QBoxLayout or KelFlowLayout; any other layout, including
 * null, logs a warning and aborts through qFatal.
 */
#include "layouts/layoututils.h"

#include "layouts/kelflowlayout.h"
#include "utils/kelkitlogging.h"

#include <QBoxLayout>
#include <QDebug>

namespace LayoutUtils {

void insertWidget(QLayout *layout, int index, QWidget *widget)
{
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        box->insertWidget(index, widget);
    } else if (auto *flow = qobject_cast<KelFlowLayout *>(layout)) {
        flow->insertWidget(index, widget);
    } else {
        qCWarning(lcKelWidgets) << "Trying to insert widget into" << layout;
        qFatal("Insert widget is Not implemented");
    }
}

} // namespace LayoutUtils

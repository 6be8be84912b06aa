#pragma once

#include <QObject>

#include <memory>

namespace KelPlatform {

// Whether the display blends translucent windows with what lies below
// them. Without that a translucent window shows black where it is clear,
// so shadows and rounded outlines need another way. A compositing manager
// can start or stop at any time: the watcher follows the ownership of its
// selection and reports each change. GUI thread only.
class CompositingManager : public QObject
{
    Q_OBJECT

public:
    ~CompositingManager() override;

    // Made on first use, a child of the application; null without one.
    static CompositingManager *instance();

    static bool isRunning();

    // Test seam: 0 or 1 fixes the answer, -1 asks the display again; a
    // changed answer is reported as the display's would be.
    static void setOverride(int running);

signals:
    void runningChanged(bool running);

private:
    explicit CompositingManager(QObject *parent);

    class Private;
    std::unique_ptr<Private> const d;
};

} // namespace KelPlatform

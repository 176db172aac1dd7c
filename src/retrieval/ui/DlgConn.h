// The Downloads window: a modeless window beside the main window with one row per running or failed
// quotation job of the list updates, an Abort button and a Hide button. It shows the page of a failed
// extraction when the options ask for it.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "kit/FrameParts.h"
#include "kit/ui/Desktop.h"
#include "retrieval/DownloadsList.h"

class QPushButton;
class QTreeView;
struct GeneralOptions;
namespace tw {
class RegistryStore;
}

class DownloadsModel;

class CDlgConn : public QDialog, public IDownloadsWindow {
    Q_OBJECT
public:
    struct Context {
        const GeneralOptions* options = nullptr;
        tw::RegistryStore* registry = nullptr;
        bool updateMode = false;
        // The Abort button: the main window's Abort command.
        std::function<void()> onAbort;
        // Stands in for the desktop behind its gate; null: the desktop's handler of ".txt" shows the copy.
        tw::DesktopOpener openFile;
    };

    CDlgConn(Context context, QWidget* parent);
    ~CDlgConn() override;

    // ---- IDownloadsWindow
    void SetCaption(const std::string& caption) override;
    void ShowWindow(bool show, bool takeFocus = true) override;
    bool IsWindowVisible() const override { return isVisible(); }
    void EnableAbort(bool enable) override;
    void TakeRecord(std::unique_ptr<DownloadStatusRecord> record) override;
    void Reset() override;
    void SaveColumnWidths() override;

    const DownloadsList& Rows() const { return m_rows; }
    QTreeView* ListControl() const { return m_list; }
    QPushButton* AbortButton() const { return m_abort; }

    // The dialog's Escape and close hide it; it lives as long as the main window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowFileOfFailedExtraction(const DownloadStatusRecord& record);
    // Hides the window; when it had the focus, the main window gets it back (Qt would keep the hidden
    // window as the active one, and the keyboard would reach nothing).
    void HideWindow();

    Context m_ctx;
    DownloadsList m_rows;
    std::unique_ptr<DownloadsModel> m_model;
    PageViewerCopies m_copies;
    QTreeView* m_list = nullptr;
    QPushButton* m_hide = nullptr;
    QPushButton* m_abort = nullptr;
    bool m_placed = false;
};

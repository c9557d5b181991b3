// The job window's authoring stage: the output control engine makes the DVD structure from
// the encoded titles, the menu data and the title list; then the job goes on by its target.

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "program/core/LogFile.h"
#include "program/engine/OutputControl.h"
#include "program/job/ConverterForm.h"
#include "program/job/JobFolder.h"
#include "rtl/Strings.h"

void TConverterForm::StartAuthoring() {
  SetStage(TJobStage::Authoring);
  ShowProgress(0, m_bar->Authoring(0));
  const DvdEncodeParam block = MakeEncodeParams(FInfo, false);
  FOutputCtrl = OCCreateCtrl();
  OCRegisterMsgHwnd(FOutputCtrl, reinterpret_cast<uintptr_t>(Handle()));
  OCSetMenuData(FOutputCtrl, FInfo.MenuData);
  OCSetTitleList(FOutputCtrl, FInfo.TitleList);
  OCSetTempPath(FOutputCtrl, m_jobFolder.c_str());
  OCSetDvdFolder(FOutputCtrl, m_authorFolder.c_str());
  const int32_t type = FInfo.OutputType == TOutputType::Iso    ? OC_TYPE_ISO
                       : FInfo.OutputType == TOutputType::Disc ? OC_TYPE_DISC
                                                               : OC_TYPE_FOLDER;
  OCSetDVDType(FOutputCtrl, type);
  OCSetEncParam(FOutputCtrl, &block);
  if (OCStartProcess(FOutputCtrl) != 1) {
    WideString reason = OutputCtrlLastError(FOutputCtrl);
    if (reason.empty()) reason = u"The authoring engine did not start.";
    FreeOutputCtrl();
    FailJob(reason);
  }
}

void TConverterForm::WMOutputCtrlProgress(TMessage& m) {
  if (m_stage != TJobStage::Authoring || m_finished) return;
  const int percent = AuthoringPercent(m.WParam);
  ShowProgress(percent, m_bar->Authoring(percent));
}

void TConverterForm::WMOutputCtrlState(TMessage& m) {
  // One end per authoring, and only while it runs: a late or repeated report changes nothing.
  if (m_stage != TJobStage::Authoring || !FOutputCtrl) return;
  const int32_t state = static_cast<int32_t>(m.WParam);
  if (state != OC_STATE_COMPLETE && state != OC_STATE_FAILED && state != OC_STATE_CANCELLED) return;
  // The engines of the encoding stage are done with.
  CloseEncoder();
  if (FPreviewView) {
    ::EVDestroy(FPreviewView);
    FPreviewView = 0;
  }
  WideString reason = OutputCtrlLastError(FOutputCtrl);
  // The engine names the folder it authored into: for a DVD folder target that is a staging
  // folder inside the user's folder, which the user knows by the folder's own name.
  if (FInfo.OutputType == TOutputType::DvdFolder && !m_authorFolder.empty())
    for (size_t at = reason.find(m_authorFolder); at != WideString::npos;
         at = reason.find(m_authorFolder, at + FInfo.DVDFolder.size()))
      reason.replace(at, m_authorFolder.size(), FInfo.DVDFolder);
  FreeOutputCtrl();
  if (m_finished) return;  // cancelled by the user: the close that asked is waiting
  if (state != OC_STATE_COMPLETE) {
    WriteLog("Authoring ended in state " + std::to_string(state) + ": " + WideToUTF8(reason));
    FailJob(reason.empty() ? WideString(u"The DVD folder could not be made.") : reason);
    return;
  }
  FFolderMade = true;
  // The encoded titles are no longer needed; the authored folders stay.
  DeleteFolderFiles(m_jobFolder);
  switch (FInfo.OutputType) {
    case TOutputType::Iso:
      StartImage();
      break;
    case TOutputType::Disc:
      SetStage(TJobStage::DiscWait);
      m_discCheckPending = true;
      PostMessageW(Handle(), WM_JOB_CHECK_DISC, 0, 0);
      break;
    case TOutputType::DvdFolder: {
      WideString error;
      if (!InstallAuthoredFolder(m_authorFolder, FInfo.DVDFolder, error)) {
        FailJob(error);
        return;
      }
      FinishJob(TJobOutcome::Succeeded, Text(u"INF_BurnDVDFolderSuccess"));
      break;
    }
  }
}

void TConverterForm::FreeOutputCtrl() {
  if (FOutputCtrl) ::DestroyOutputCtrl(FOutputCtrl);
  FOutputCtrl = 0;
}

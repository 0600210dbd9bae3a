/*
 * Puts together the English message of a refused folder operation from its action, paths and
 * system error code, and keeps those values for the caller.
 */
#include "platform/folder_watch.h"
#include "platform/system_error.h"

namespace tandrel {

namespace {

std::u16string ContextOf(FolderAction action, const std::u16string& path,
                         const std::u16string& target) {
  switch (action) {
    case FolderAction::kWatch:
      return u"Cannot watch folder \"" + path + u"\"";
    case FolderAction::kOpen:
      return u"Cannot open folder \"" + path + u"\"";
    case FolderAction::kLinked:
      return u"Folder \"" + path + u"\" is a link, which is not followed";
    case FolderAction::kWrite:
      return u"Cannot write \"" + path + u"\"";
    case FolderAction::kMove:
      return u"Cannot move \"" + path + u"\" to \"" + target + u"\"";
  }
  return u"Folder \"" + path + u"\"";
}

}  // namespace

// The base is built before the members, so the message reads path and target before they are moved
// away. Code 0 stands for no system error: the message then ends in a full stop.
EFolderError::EFolderError(FolderAction action, std::u16string path, unsigned long code,
                           std::u16string target)
    : EInOutError(ContextOf(action, path, target) +
                  (code == 0 ? std::u16string(u".") : u". " + SysErrorMessage(code))),
      action_(action),
      path_(std::move(path)),
      target_(std::move(target)),
      code_(code) {}

}  // namespace tandrel

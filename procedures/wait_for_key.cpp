/*
 * Requests a key once, then polls, recording every exchange, until the link's shared state shows
 * an end.
 */
#include "procedures/wait_for_key.h"

#include "link/protocol/requests.h"
#include "link/protocol/status_codes.h"

namespace volmar {

namespace {

bool WaitIsOver(const Link& link) {
  return link.DeviceState.KeyCode != 0 || link.LinkFailed || link.StatusCode == status::kSetupMode;
}
}  // namespace

KeyWait WaitForKey(Link& link, Operator& op, AnswerRecord& answers) {
  op.WaitingForKey(true);
  answers(link.Transact(PutKeypadConfirm(link.RequestBuffer), op.Address()));

  // Each poll waits ReplyWait for its reply, so the loop never spins.
  do {
    if (op.AbandonRequested()) {
      op.WaitingForKey(false);
      return KeyWait::Abandoned;
    }
    // Cleared before every poll, so a code left by the key request or an earlier operation cannot
    // end the wait.
    link.DeviceState.KeyCode = 0;
    answers(link.Transact(PutPoll(link.RequestBuffer), op.Address()));
  } while (!WaitIsOver(link));
  op.WaitingForKey(false);

  if (link.StatusCode == status::kSetupMode && !link.LinkFailed)
    op.ShowMessage("Volmar Setup Modunda");
  return KeyWait::Ended;
}

}  // namespace volmar

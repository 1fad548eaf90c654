/*
 * Gives the letter of the first check that holds, so a trimmed file gets T although it was never
 * opened.
 */
#include "pass/status_letter.hpp"

namespace varnel::pass {

char statusLetter(const FileSeen& seen)
{
    if (seen.trimmed)
        return 'T';
    if (!seen.opened)
        return 'N';
    if (seen.deleted)
        return 'D';
    if (seen.size < seen.sizeLimit)
        return 'O';
    return ' ';
}

} // namespace varnel::pass

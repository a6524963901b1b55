#pragma once
// The agreements: the script file Agreements (the flags, the contract
// texts, the signatures, signing and refusing), the script file Computer
// (the new-agreement window) and the seven contract triggers.
#include "game/common/script_face.h"

// Agreements.
TQL_SCRIPT(tql_GlobalScript_Agreements);
TQL_SCRIPT(tql_Script_Contract_start);
TQL_SCRIPT(tql_Script_Contract_0_text);
TQL_SCRIPT(tql_Script_Contract_1_signold);
TQL_SCRIPT(tql_Script_Contract_1_text);
TQL_SCRIPT(tql_Script_Contract_1_sign);
TQL_SCRIPT(tql_Script_Contract_1bis_text);
TQL_SCRIPT(tql_Script_Contract_1bis_sign);
TQL_SCRIPT(tql_Script_Contract_1bisComma_text);
TQL_SCRIPT(tql_Script_Contract_1bisComma_sign);
TQL_SCRIPT(tql_Script_Contract_1bisComma2_text);
TQL_SCRIPT(tql_Script_Contract_1bisComma2_sign);
TQL_SCRIPT(tql_Script_Contract_2_text);
TQL_SCRIPT(tql_Script_Contract_2_sign);
TQL_SCRIPT(tql_Script_Contract_2bis_text);
TQL_SCRIPT(tql_Script_Contract_2bis_sign);
TQL_SCRIPT(tql_Script_Contract_E_text);
TQL_SCRIPT(tql_Script_Contract_E_sign);
TQL_SCRIPT(tql_Script_Contract_Ebis_text);
TQL_SCRIPT(tql_Script_Contract_Ebis_sign);
TQL_SCRIPT(tql_Script_ContractSign);
TQL_SCRIPT(tql_Script_ContractDeny);
// What contract E leaves behind: one second after the signature.
TQL_SCRIPT(
    tql_Script_anon_Contract_E_sign_tql_GlobalScript_Agreements_980728_Contract_E_sign_tql_GlobalScript_Agreements);

// Computer.
TQL_SCRIPT(tql_GlobalScript_Computer);
TQL_SCRIPT(tql_Script_DrawNewAgreementWindow);

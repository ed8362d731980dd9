#pragma once

#include <QStringView>

// The area words that open a background-failure log line ("area: what: error"), one per part of the
// program. Log readers and tests match on them, so code names them from here: a misspelt constant fails
// to compile, a misspelt literal would silently start a new area.
namespace pebbla::runtime::area {

inline constexpr QStringView mural = u"mural";
inline constexpr QStringView editor = u"editor";
inline constexpr QStringView conta = u"conta";
inline constexpr QStringView backup = u"backup";
inline constexpr QStringView configuracoes = u"configurações";
inline constexpr QStringView ditado = u"ditado";
inline constexpr QStringView cofre = u"cofre";
inline constexpr QStringView privacidade = u"privacidade";
inline constexpr QStringView sementes = u"sementes";
inline constexpr QStringView appBloc = u"app_bloc";
inline constexpr QStringView microfone = u"microfone";
inline constexpr QStringView sync = u"sync";
inline constexpr QStringView etiquetas = u"etiquetas";
inline constexpr QStringView barraLateral = u"barra lateral";
inline constexpr QStringView notasDeVersao = u"notas de versão";

inline constexpr QStringView aparelho = u"aparelho";
inline constexpr QStringView app = u"app";
inline constexpr QStringView janela = u"janela";
inline constexpr QStringView lancador = u"lançador";
inline constexpr QStringView sistema = u"sistema";
inline constexpr QStringView arquivos = u"arquivos";
inline constexpr QStringView splash = u"splash";
inline constexpr QStringView prova = u"prova";
inline constexpr QStringView comando = u"comando";

// The database thread and the two component kits log under words of their own.
inline constexpr QStringView banco = u"banco";
inline constexpr QStringView brisquel = u"brisquel";
inline constexpr QStringView varnholt = u"varnholt";

// Programs beside the app: the kits' gallery and the local account and sync server that tests start.
inline constexpr QStringView gallery = u"gallery";
inline constexpr QStringView servidorDeTeste = u"servidor de teste";

}  // namespace pebbla::runtime::area

namespace pebbla::runtime {

// The window object's own lines open with this prefix instead of an area word ("VhWindow: pedido de sair").
inline constexpr QStringView vhWindowPrefix = u"VhWindow: ";

}  // namespace pebbla::runtime

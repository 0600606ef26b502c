// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Orvan01 writes or reads.
#ifndef ORVAN01_H
#define ORVAN01_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr P0                = 0x80;
sfr SP                = 0x81;
sfr DPL               = 0x82;
sfr DPH               = 0x83;
sfr PCON              = 0x87;
sfr P1                = 0x90;
sfr P2                = 0xA0;
sfr IE                = 0xA8;
sfr PSW               = 0xD0;
sfr ACC               = 0xE0;
sfr B                 = 0xF0;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO              = 0x84;
sfr P0PU              = 0x85;
sfr P0DB              = 0x86;
sfr P1IO              = 0x89;
sfr P1PU              = 0x8A;
sfr P1DB              = 0x8B;
sfr P2IO              = 0x8C;
sfr P2PU              = 0x8D;
sfr P2DB              = 0x8E;
sfr P0FSRH            = 0x8F;
sfr P0FSRL            = 0x91;
sfr P1FSRH            = 0x92;
sfr P1FSRL            = 0x93;
sfr P2FSRH            = 0x94;
sfr P2FSRL            = 0x95;
sfr SYSCON_AR         = 0x96;
sfr SCCR              = 0x97;
sfr IE1               = 0x98;
sfr ADC_MODE          = 0x99;
sfr ADC_CON           = 0x9A;
sfr ADC_DATA          = 0x9B;
sfr XINT_EDGE_P       = 0x9C;
sfr XINT_EDGE_N       = 0x9D;
sfr XINT_SRC          = 0x9E;
sfr I2C_CR            = 0x9F;
sfr I2C_SAR           = 0xA1;
sfr I2C_SCLLR         = 0xA2;
sfr I2C_SCLHR         = 0xA3;
sfr SPI_SL_CON        = 0xA4;
sfr SPI_SL_CON2       = 0xA5;
sfr SPI_SL_CONF       = 0xA6;
sfr SPI_SL_CONF2      = 0xA7;
// Both SPI_SL_DPTR pairs put the _L name on the lower address, here 0xA9 and 0xAA. 0xA8 is left
// out because IE holds it.
sfr SPI_SL_DPTR_HEAD_L= 0xA9;
sfr SPI_SL_DPTR_HEAD_H= 0xAA;
sfr SPI_SL_DPTR_BODY_L= 0xAB;
sfr SPI_SL_DPTR_BODY_H= 0xAC;
sfr SPI_SL_BODY_N     = 0xAD;
sfr SPI_MA_CON        = 0xAE;
sfr SPI_MA_CON2       = 0xAF;
// 0xB0 is free for this register only because this header declares no P3. The headers that do
// declare P3 place it at 0xB0, so adding that line here would give one address two names.
sfr SPI_MA_CONF       = 0xB0;
sfr SPI_MA_CONF2      = 0xB1;
sfr SPI_MA_CLK_CON    = 0xB2;
sfr SPI_MA_DPTR_HEAD_L= 0xB3;
sfr SPI_MA_DPTR_HEAD_H= 0xB4;
sfr SPI_MA_DPTR_BODY_L= 0xB5;
sfr SPI_MA_DPTR_BODY_H= 0xB6;
sfr SPI_MA_DPTR_IADR_L= 0xB7;
sfr SPI_MA_DPTR_IADR_H= 0xB8;
// Most SPI_MA addresses lie 10 above their SPI_SL namesakes, as 0xA4 and 0xAE do, but this one
// lies 12 above: 0xAD against 0xB9. The IADR pair comes before it and has no SPI_SL counterpart.
sfr SPI_MA_BODY_N     = 0xB9;
sfr T0MR              = 0xBA;
sfr T0RH              = 0xBB;
// The order is reversed from the DPTR pairs above: T0RH has the lower address, 0xBB. An sfr16
// placed on 0xBB would therefore exchange the two bytes.
sfr T0RL              = 0xBC;
sfr T1MR              = 0xBD;
sfr T1R               = 0xBE;
sfr WDTR              = 0xBF;
sfr WDTMR             = 0xC0;

// ---- bits --------------------------------------------------------------------------------
sbit EA        = IE^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
// Include one device header per source file. Each has its own guard macro, so the guards do not
// exclude one another, and shared names differ in address: SCCR is 0x97 here but 0x9F for
// Morvel01.
#define sei()   EA = 1

#endif

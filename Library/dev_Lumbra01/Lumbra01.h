// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Lumbra01 part writes or reads.
#ifndef LUMBRA01_H
#define LUMBRA01_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P1IO    = 0x88;
sfr P1PU    = 0x89;
sfr P1OD    = 0x8A;
sfr P2IO    = 0x8B;
sfr P2PU    = 0x8C;
sfr P2OD    = 0x8D;
// P2 is at 0x8E here, not at the usual 8051 address 0xA0. Since 0x8E does not divide by eight, its
// pins cannot be declared with sbit and need byte masks.
sfr P2      = 0x8E;
sfr PMISC0  = 0x8F;
sfr PMISC1  = 0x91;
sfr PMISC2  = 0x92;
sfr PMISC3  = 0x93;
sfr P0PC    = 0x94;
sfr IE1     = 0x95;
sfr IE2     = 0x96;
sfr IE3     = 0x97;
sfr SCCR    = 0x98;
sfr BCCR    = 0x99;
sfr BODR    = 0x9A;
sfr EIPS0   = 0x9B;
sfr EIPS1   = 0x9C;
sfr EIPS2   = 0x9D;
sfr EIPS3   = 0x9E;
sfr EIPS4   = 0x9F;
// 0xA0 is free for this register because P2 was placed elsewhere. Adding the standard line P2 =
// 0xA0 would make port writes land in EIPS5.
sfr EIPS5   = 0xA0;
sfr EIEDGE0 = 0xA1;
sfr EIEDGE1 = 0xA2;
sfr EIPOLA  = 0xA3;
sfr EIFLAG  = 0xA4;
sfr EIENAB  = 0xA5;
sfr I2CSCLLR = 0xA6;
sfr I2CSCLHR = 0xA7;
sfr I2CSAR  = 0xA9;
sfr I2CSAR1 = 0xAA;
sfr I2CCR1  = 0xAB;
sfr I2CMR   = 0xAC;
sfr IRCC0   = 0xAD;
sfr IRCC1   = 0xAE;
sfr IRCC2   = 0xAF;
// Likewise 0xB0, the usual address of P3, belongs to IRCC3 in this header.
sfr IRCC3   = 0xB0;
sfr SMRR0   = 0xB1;
sfr SMRR1   = 0xB2;
sfr SRLC0   = 0xB3;
sfr SRLC1   = 0xB4;
sfr KITSR   = 0xB5;
sfr TK_CTRL = 0xB6;
sfr P0STR   = 0xB7;
sfr P1STR   = 0xB8;
sfr CFRH    = 0xB9;
sfr CFRL    = 0xBA;
sfr RMR     = 0xBB;
sfr T0CR    = 0xBC;
sfr T0DR    = 0xBD;
sfr T1CR    = 0xBE;
sfr T1DR    = 0xBF;
sfr PWM1HR  = 0xC0;
sfr PWM1PR  = 0xC1;
sfr PWM1DR  = 0xC2;
sfr T2CR    = 0xC3;
sfr T2DRL   = 0xC4;
// Low byte first, at 0xC4, then high at 0xC5. A 16-bit value is still written as two bytes under
// these names: 0x0102 is 0x02 in T2DRL and 0x01 in T2DRH.
sfr T2DRH   = 0xC5;
sfr T3CR    = 0xC6;
sfr T3DRL   = 0xC7;
sfr T3DRH   = 0xC8;
sfr PWM3PRL = 0xC9;
sfr PWM3PRH = 0xCA;
sfr PWM3DRL = 0xCB;
sfr PWM3DRH = 0xCC;
sfr T3CR2   = 0xCD;
sfr UCTRL01 = 0xCE;
sfr UCTRL02 = 0xCF;
// Follows UCTRL02 at 0xCF with a gap of one, as 0xD0 is PSW.
sfr UCTRL03 = 0xD1;
sfr UCTRL04 = 0xD2;
sfr UBAUD0  = 0xD3;
sfr USTAT0  = 0xD4;
sfr UDATA0  = 0xD5;
sfr WDTR    = 0xD6;
sfr WDTCR   = 0xD7;
sfr WDTMR   = 0xD8;
sfr WTDRH   = 0xD9;
sfr WTDR1   = 0xDA;
sfr WTDR0   = 0xDB;
sfr WTMR    = 0xDC;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Leaves IE1 to IE3 alone; it changes only the EA bit in IE.
#define sei()   EA = 1

#endif

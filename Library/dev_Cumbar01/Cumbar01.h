// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Cumbar01 part writes or reads.
#ifndef CUMBAR01_H
#define CUMBAR01_H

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
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P0PU    = 0x86;
sfr P1PU    = 0x88;
sfr P0OD    = 0x89;
sfr P1OD    = 0x8A;
sfr P0BPC   = 0x8B;
sfr P1BPC   = 0x8C;
sfr P0PC    = 0x8D;
sfr IE1     = 0x8E;
sfr IE2     = 0x8F;
sfr IE3     = 0x91;
sfr SCCR    = 0x92;
sfr BCCR    = 0x93;
sfr BODR    = 0x94;
sfr EIPS0   = 0x95;
sfr EIPS1   = 0x96;
sfr EIPS2   = 0x97;
sfr EIPS3   = 0x98;
sfr EIPS4   = 0x99;
sfr EIPS5   = 0x9A;
sfr EIEDGE0 = 0x9B;
sfr EIEDGE1 = 0x9C;
sfr EIPOLA  = 0x9D;
sfr EIFLAG  = 0x9E;
sfr EIENAB  = 0x9F;
sfr I2CSCLLR= 0xA1;
sfr I2CSCLHR= 0xA2;
sfr I2CSAR  = 0xA3;
sfr I2CSAR1 = 0xA4;
sfr I2CMR   = 0xA5;
sfr IRCC0   = 0xA6;
sfr IRCC1   = 0xA7;
sfr IRCC2   = 0xA9;
sfr SMRR0   = 0xAA;
sfr SMRR1   = 0xAB;
sfr SRLC0   = 0xAC;
sfr SRLC1   = 0xAD;
sfr KITSR   = 0xAE;
sfr CFRH    = 0xAF;
sfr CFRL    = 0xB1;
sfr RMR     = 0xB2;
sfr PMISC0  = 0xB3;
sfr PMISC1  = 0xB4;
sfr T0CR    = 0xB5;
sfr T1CR    = 0xB6;
sfr T0DR    = 0xB7;
sfr T1DR    = 0xB8;
sfr PWM1HR  = 0xB9;
sfr PWM1PR  = 0xBA;
sfr PWM1DR  = 0xBB;
sfr T2CR    = 0xBC;
sfr T2DRL   = 0xBD;
sfr T2DRH   = 0xBE;
sfr T3CR    = 0xBF;
sfr T3DRL   = 0xC0;
sfr T3DRH   = 0xC1;
sfr PWM3PRL = 0xC2;
sfr PWM3PRH = 0xC3;
sfr PWM3DRL = 0xC4;
sfr PWM3DRH = 0xC5;
sfr T3CR2   = 0xC6;
sfr UCTRL01 = 0xC7;
sfr UCTRL02 = 0xC8;
sfr UCTRL03 = 0xC9;
sfr UBAUD0  = 0xCA;
sfr USTAT0  = 0xCB;
sfr UDATA0  = 0xCC;
sfr WDTR    = 0xCD;
sfr WDTMR   = 0xCE;
sfr WTDRH   = 0xCF;
sfr WTDR1   = 0xD1;
sfr WTDR0   = 0xD2;
sfr WTMR    = 0xD3;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif

// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Morvel01 part writes or reads.
#ifndef MORVEL01_H
#define MORVEL01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
// An sfr line reserves no storage; it ties a name to a direct address between 0x80 and 0xFF. The
// compiler can reach it only by direct addressing, so a pointer can't replace the name: on an 8051
// core, indirect access to the same numbers goes to internal RAM instead.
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
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
// 0x87 is passed over because PCON holds it. The peripheral list steps round 0x90, 0xA0, 0xA8,
// 0xB0, 0xD0 and 0xE0 in the same way; a new name placed on one of those would alias a core
// register.
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P2DB    = 0x91;
sfr P3IO    = 0x92;
sfr P3PU    = 0x93;
sfr P3OD    = 0x94;
sfr P3DB    = 0x95;
sfr P4IO    = 0x96;
sfr P4PU    = 0x97;
sfr P4OD    = 0x98;
sfr P4DB    = 0x99;
// C51 accepts an sbit only on an sfr whose address divides by 8. 0x9A leaves remainder 2, so one
// bit here has to be changed with a byte mask, for example P4 |= 0x04 for bit 2.
sfr P4      = 0x9A;
sfr SEG1S   = 0x9B;
sfr SEG2S   = 0x9C;
sfr SEG3S   = 0x9D;
sfr COMR    = 0x9E;
sfr SCCR    = 0x9F;
sfr ADCM    = 0xA1;
sfr ADCM2   = 0xA2;
sfr ADCRH   = 0xA3;
sfr ADCRL   = 0xA4;
sfr IE1     = 0xA5;
sfr IE2     = 0xA6;
sfr IE3     = 0xA7;
sfr BCCR    = 0xA9;
sfr BUZCR0  = 0xAA;
sfr BUZCR1  = 0xAB;
sfr BUZDR0  = 0xAC;
sfr BUZDR1  = 0xAD;
sfr EIEDGE  = 0xAE;
sfr EIPOLA  = 0xAF;
sfr EIBOTH  = 0xB1;
sfr EIFLAG  = 0xB2;
sfr EIENAB  = 0xB3;
sfr FCMR    = 0xB4;
sfr I2CSCLLR = 0xB5;
sfr I2CSCLHR = 0xB6;
sfr I2CSAR  = 0xB7;
sfr I2CSAR1 = 0xB8;
sfr I2CMR   = 0xB9;
sfr LEDCON  = 0xBA;
sfr LEDCCR  = 0xBB;
sfr LEDCOM  = 0xBC;
sfr DIMM    = 0xBD;
sfr FULLREG1 = 0xBE;
sfr FULLREG2 = 0xBF;
sfr LEDSR   = 0xC0;
sfr BODR    = 0xC1;
sfr T0CR    = 0xC2;
sfr T0CR1   = 0xC3;
sfr T0DRL   = 0xC4;
sfr T0DRH   = 0xC5;
sfr PWM0PRL = 0xC6;
sfr PWM0PRH = 0xC7;
sfr PWM0DRL = 0xC8;
sfr PWM0DRH = 0xC9;
sfr T1CR    = 0xCA;
sfr T1CR1   = 0xCB;
sfr T1DRL   = 0xCC;
sfr T1DRH   = 0xCD;
sfr PWM1PRL = 0xCE;
sfr PWM1PRH = 0xCF;
sfr PWM1DRL = 0xD1;
sfr PWM1DRH = 0xD2;
sfr T2CR    = 0xD3;
sfr T2CR1   = 0xD4;
sfr T2DRL   = 0xD5;
sfr T2DRH   = 0xD6;
sfr PWM2PRL = 0xD7;
sfr PWM2PRH = 0xD8;
sfr PWM2DRL = 0xD9;
sfr PWM2DRH = 0xDA;
sfr UCTRL01 = 0xDB;
sfr UCTRL02 = 0xDC;
sfr UCTRL03 = 0xDD;
sfr UCTRL11 = 0xDE;
sfr UCTRL12 = 0xDF;
sfr UCTRL13 = 0xE1;
sfr UBAUD0  = 0xE2;
sfr UBAUD1  = 0xE3;
sfr USTAT0  = 0xE4;
sfr USTAT1  = 0xE5;
sfr UDATA0  = 0xE6;
sfr UDATA1  = 0xE7;
sfr WDTR    = 0xE8;
sfr WDTMR   = 0xE9;
sfr WTMR    = 0xEA;
sfr WTR     = 0xEB;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// The expansion has no semicolon, so the caller supplies it, and sei(); stays a single statement
// even under an if without braces.
#define sei()   EA = 1

#endif
